// KX::RAL — the render abstraction layer over fixed-function OpenGL 1.x.
//
// Design
//   RAL is a class of static members only; there is one OpenGL context and
//   one render state per process. It does three things:
//   1. State cache. Setters (colour, render flags, blend factors, depth mask,
//      shade model, client arrays and their pointers) only record the wish in
//      the "current"/"enabled" members. ApplyCurrentStates() — run by every
//      draw — compares the wish with the "applied" members (what OpenGL was
//      last told) and sends only the differences. Invariant: an applied value
//      always equals what OpenGL holds, or is a value that can never match a
//      wish (-1, -1000, 2, all bits), which forces the next apply to send it.
//   2. Software matrices. The model-view, projection and texture matrices and
//      their 32-deep stacks live here; a matrix is uploaded at most once per
//      change, when the draw or the matrix-mode switch needs it. A matrix known
//      to be the identity is uploaded with glLoadIdentity and transforms on it
//      write their entries directly instead of multiplying.
//   3. Texture wrappers, capability probes, the OpenGL context on the platform
//      window, viewport and scissor helpers.
//
//   Every OpenGL call goes through the table KX::gl (engine/render/gl_calls.h).
//
// Conventions callers rely on: the position array is always enabled; 2D
// texturing is on unless a caller turns it off for untextured geometry; depth
// writes are off and shading is flat unless a caller needs otherwise; blend
// factors default to source alpha / one minus source alpha.
//
// Lifecycle (main thread only):
//   platform window open -> InitRAL -> frames (KX::BeginFrame .. draws ..
//   KX::EndFrame) -> [WakeUpRAL after a context loss] -> DestroyRAL.
#pragma once

#include "engine/foundation/matrix4x4.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class RenderWindow;

class RAL {
public:
    // ---- Enumerations. The numbers are part of the interface: callers and
    // stored data pass them, and each maps through a fixed table to OpenGL.

    // Bit n of the 32-bit render-flag set.
    enum RenderFlag {
        RenderFlag_Blend = 0,           // GL_BLEND
        RenderFlag_Texture2D = 1,       // GL_TEXTURE_2D
        RenderFlag_CullFace = 2,        // GL_CULL_FACE
        RenderFlag_Lighting = 3,        // GL_LIGHTING
        RenderFlag_ScissorTest = 4,     // GL_SCISSOR_TEST
        RenderFlag_DepthTest = 5,       // GL_DEPTH_TEST
        RenderFlag_Multisample = 6,     // GL_MULTISAMPLE
        RenderFlag_Normalize = 7,       // GL_NORMALIZE
        RenderFlag_Dither = 8,          // GL_DITHER
        RenderFlag_ColorMaterial = 9,   // GL_COLOR_MATERIAL
        RenderFlag_ColorLogicOp = 10,   // GL_COLOR_LOGIC_OP
        RenderFlag_Light0 = 11,         // GL_LIGHT0
        RenderFlag_Fog = 12,            // GL_FOG
        RenderFlag_Count = 13
    };

    // Blend factors; 0 and 5 both mean zero. Pairs in use: (1,3) alpha,
    // (1,2) additive with alpha, (2,2) additive, (2,3) premultiplied, (4,5)
    // multiplicative.
    enum BlendFactor {
        Blend_Zero = 0,
        Blend_SrcAlpha = 1,
        Blend_One = 2,
        Blend_OneMinusSrcAlpha = 3,
        Blend_DstColor = 4,
        Blend_Zero2 = 5
    };

    // Client array kinds; bit n of the array sets and index of vertex_element_info.
    enum VertexArrayElementType {
        Array_Position = 0,   // GL_VERTEX_ARRAY
        Array_TexCoord = 1,   // GL_TEXTURE_COORD_ARRAY
        Array_Color = 2,      // GL_COLOR_ARRAY
        Array_Normal = 3,     // GL_NORMAL_ARRAY
        Array_Count = 4
    };

    enum AttribType {
        Attrib_Float = 0,
        Attrib_UnsignedByte = 1,
        Attrib_Short = 2,
        Attrib_Byte = 3,
        Attrib_UnsignedShort = 4
    };

    enum ShadeModelMode { Shade_Flat = 0, Shade_Smooth = 1 };

    enum MatrixType {
        Matrix_ModelView = 0,
        Matrix_Projection = 1,
        Matrix_Texture = 2,
        Matrix_Count = 3
    };

    enum VertexMode { Mode_Triangles = 0, Mode_TriangleStrip = 1, Mode_Lines = 2 };

    // Used both as internal format and as pixel format.
    enum TextureFormat { Format_RGB = 0, Format_RGBA = 1, Format_Alpha = 2 };

    enum TextureDataType { Type_UnsignedShort565 = 0, Type_UnsignedByte = 1 };

    enum TextureWrap { Wrap_ClampToEdge = 0, Wrap_Repeat = 1, Wrap_Clamp = 2 };

    // Minification / magnification filter pairs.
    enum TextureFilter {
        Filter_Nearest = 0,                // NEAREST / NEAREST
        Filter_Linear = 1,                 // LINEAR / LINEAR
        Filter_LinearMipmapNearest = 2,    // LINEAR_MIPMAP_NEAREST / LINEAR
        Filter_LinearMipmapLinear = 3      // LINEAR_MIPMAP_LINEAR / LINEAR
    };

    enum TextureEnvMode {
        Env_Modulate = 0,
        Env_Decal = 1,
        Env_Blend = 2,
        Env_Replace = 3,
        Env_Add = 4,
        Env_Combine = 5
    };

    enum HintParameter {
        Hint_GenerateMipmap = 0,
        Hint_Fog = 1,
        Hint_LineSmooth = 2,
        Hint_PerspectiveCorrection = 3,
        Hint_PointSmooth = 4
    };

    enum HintValue { HintValue_Fastest = 0, HintValue_Nicest = 1 };

    // Always applied to GL_FRONT_AND_BACK.
    enum MaterialParameter {
        Material_Shininess = 0,
        Material_Specular = 1,
        Material_Ambient = 2,
        Material_Diffuse = 3
    };

    enum LightParameter {
        Light_Position = 0,
        Light_Specular = 1,
        Light_Ambient = 2,
        Light_Diffuse = 3
    };

    enum MousePointerMode {
        Pointer_Visible = 0,    // system pointer shown
        Pointer_Hidden = 1,     // pointer hidden
        Pointer_Captured = 2,   // hidden and captured: relative motion, pointer kept centred
        Pointer_Reapply = 3     // apply the stored mode again; never stored itself
    };

    // Bits of the mask passed to Clear().
    enum ClearBits { Clear_Color = 1, Clear_Depth = 2, Clear_Stencil = 4 };

    // One client array: what the caller wants and what OpenGL last got.
    struct VertexElementInfo {
        const void* pointer;          // address of the first value
        int components;               // values per vertex (3 for normals)
        int type;                     // AttribType
        int stride;                   // bytes from one vertex to the next
        const void* applied_pointer;  // last pointer sent; null = send again
    };

    // ---- State setters. They only record; OpenGL sees the change at the next draw.

    // Wanted colour, components 0..1. Sent at a draw unless the colour array is on.
    static void Color4f(float r, float g, float b, float a);
    // As Color4f; `rgba` points to 4 floats.
    static void Color4fv(const float* rgba);
    // As Color4f with each byte scaled by 1/255.
    static void Color4ub(u8 r, u8 g, u8 b, u8 a);

    // Sets / clears bit `flag` (RenderFlag) of the wanted render flags.
    static void EnableRenderFlag(int flag);
    static void DisableRenderFlag(int flag);
    static void SetRenderFlag(int flag, bool on);
    // True when `flag` is in the wanted set.
    static bool IsRenderFlagEnabled(int flag);

    // Wanted blend factors (BlendFactor values). Sent only while blending is on.
    static void BlendFunc(int source, int destination);
    // Wanted depth-write state.
    static void DepthMask(bool on);
    // Wanted shade model (ShadeModelMode).
    static void ShadeModel(int mode);

    // Sets / clears bit `element` (VertexArrayElementType) of the wanted arrays.
    static void EnableArray(int element);
    static void DisableArray(int element);
    static void EnableArray(int element, bool on);

    // Client array pointers. `pointer` must stay valid until the draws that
    // use it are done; `type` is an AttribType; `stride` in bytes.
    static void VertexPointer(int components, int type, int stride, const void* pointer);
    static void TexCoordPointer(int components, int type, int stride, const void* pointer);
    static void ColorPointer(int components, int type, int stride, const void* pointer);
    static void NormalPointer(int type, int stride, const void* pointer);

    // ---- Matrices. All act on the matrix of current_matrix_mode (column-major).

    // Selects the matrix that later operations act on (MatrixType); uploads
    // the matrix being left when it changed.
    static void MatrixMode(int type);
    static void LoadIdentity();
    static void LoadMatrix(const Matrix4x4<float>& m);
    // M = M x m.
    static void MultMatrix(const Matrix4x4<float>& m);
    // M = M x m with `m` 16 floats, column-major.
    static void MultMat(const float* m);
    // Copies M onto its stack. A push onto a full stack (32) is ignored.
    static void PushMatrix();
    // M = top of its stack; nothing on an empty stack. Marks M changed, not identity.
    static void PopMatrix();
    static void Translate3f(float x, float y, float z);
    static void TranslateXYf(float x, float y);
    static void TranslateXf(float x);
    static void TranslateYf(float y);
    static void TranslateZf(float z);
    static void Scale3f(float x, float y, float z);
    static void ScaleXYf(float x, float y);
    static void ScaleXf(float x);
    static void ScaleYf(float y);
    // Scales x, y and z by s.
    static void Scalef(float s);
    // Rotation by `angle` degrees about (x, y, z); `normalize` divides the axis
    // by its length first (the axis must then not be zero).
    static void Rotatef(float angle, float x, float y, float z, bool normalize);
    static void Frustum(float left, float right, float bottom, float top, float near_plane,
                        float far_plane);
    // Perspective with vertical field of view `fovy` in degrees; `aspect` <= 0
    // means width / height.
    static void Perspective(float width, float height, float fovy, float near_plane,
                            float far_plane, float aspect);
    static void Ortho(float left, float right, float bottom, float top, float near_plane,
                      float far_plane);
    // The 16 floats of matrix `type`; valid for the whole run (static storage).
    static float* GetMatrix(int type);
    // out = m x (in, 1). The 2D forms write only out.x and out.y.
    static void TransformCoord(Vector3D<float>& out, const Vector3D<float>& in, const float* m);
    static void TransformCoord(Vector2D<float>& out, const Vector3D<float>& in, const float* m);
    static void TransformCoord(Vector2D<float>& out, const Vector2D<float>& in, const float* m);

    // ---- Drawing.

    // Uploads the current matrix if changed, applies the cached state, uploads
    // the texture matrix if its factor changed, then glDrawArrays (VertexMode).
    // A draw with a negative `first` or `count`, or one running past the
    // vertices written to the bound arrays (SetVertexCountSource), is refused: nothing
    // is sent and RenderChecks reports the caller, whose file, line and
    // function the compiler fills in (engine/render/render_checks.h).
    static void DrawArrays(int mode, int first, int count, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE(), const char* function = __builtin_FUNCTION());
    // As DrawArrays, then glDrawElements with `type` an AttribType; a
    // negative `count` is refused the same way.
    static void DrawIndices(int mode, int count, int type, const void* indices,
                            const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                            const char* function = __builtin_FUNCTION());
    // Where the count of vertices written to the arrays set last lives, for
    // the range check of DrawArrays, which reads it at every draw (a list
    // may be bound first and written afterwards); VertexList::Bind sets it
    // to its own count. Setting the position pointer makes the count unknown
    // again (null), and then only the signs of a draw are checked. The owner
    // of `count` calls ForgetVertexCount(count) before it goes away.
    static void SetVertexCountSource(const u32* count);
    static void ForgetVertexCount(const u32* count);
    // Sends the differences between wanted and applied state.
    static void ApplyCurrentStates();
    // Clears the buffers of `bits` (ClearBits) allowed by clear_buffer_bit_mask;
    // a depth clear turns depth writes on around itself without touching the cache.
    static void Clear(u32 bits);
    static void ClearColor4f(float r, float g, float b, float a);
    // Sends the rectangle as OpenGL's viewport. Window pixels, origin
    // bottom-left. The frame's viewport, KX::viewport (display_metrics.h), is
    // not changed: a caller that draws into a part of the window sends that
    // part here and KX::RestoreViewport() afterwards.
    static void Viewport(int x, int y, int w, int h);
    // glScissor with window pixels.
    static void ScissorScreen(int x, int y, int w, int h);
    // glScissor relative to the origin of the frame's viewport
    // (KX::viewport), in pixels; truncated.
    static void ScissorViewport(float x, float y, float w, float h);
    // Scissor in fractions of the frame's viewport, y measured from the top,
    // each edge rounded to the nearest pixel (KX::NormalizedScissorRect).
    static void ScissorLogical(float x, float y, float w, float h);
    // Bit 0 red, 1 green, 2 blue, 3 alpha.
    static void ColorMask(u32 bits);
    // glLightfv(GL_LIGHT0 + index, LightParameter, values).
    static void Light(int index, int parameter, const float* values);
    static void Material(int parameter, float value);
    static void Material(int parameter, const float* values);
    static void TexEnvMode(int mode);
    static void Hint(int parameter, int value);
    // The OpenGL error code (0 = none); clears it.
    static u32 GetError();
    // Presents the frame when a context exists.
    static void SwapBuffers();
    // Reads the back buffer's lower-left `width` x `height` pixels into
    // `rgba` (4 bytes a pixel, rows tightly packed, bottom row first as OpenGL
    // counts them) before the frame is presented; the pack alignment is
    // restored. False (nothing read) for an empty size or null `rgba`.
    // Needs the current context.
    static bool ReadBackBuffer(int width, int height, u8* rgba);

    // ---- Textures (GL_TEXTURE_2D).

    static void GenTextures(int n, u32* ids);
    // Deletes; an id equal to current_texture_id resets it to 0; every entry of
    // `ids` becomes 0.
    static void DeleteTextures(int n, u32* ids);
    // Binds `id` unless already bound; drops a texture-coordinate factor in use.
    static void TexBind2D(u32 id);
    // Binds `id` unless already bound, with texture-coordinate factor
    // `factor` (3 floats): coordinates 0..1 address the factor's fraction.
    static void TexBind2D(u32 id, const float* factor);
    // The factor logic of TexBind2D(id, factor) without binding.
    static void SetUVFactor(const float* factor);
    static void TexFilter2D(int filter);
    static void TexWrap2D(int wrap_s, int wrap_t);
    static void TexGenMipmaps2D(bool on);
    // Level 0, internal format = `format`, no border. `pixels` may be null.
    static void TexImage2D(int format, int w, int h, int type, const void* pixels);
    static void TexSubImage2D(int format, int x, int y, int w, int h, int type, const void* pixels);
    // Converts pixels in place into what the implementation takes, between
    // decoding and TexImage2D. Desktop OpenGL takes the decoded bytes as they
    // are, so on Linux it leaves them unchanged; the texture and font uploads
    // call it so that their steps stay the same on every implementation.
    static void ConvertPixels(int w, int h, int format, int type, void* pixels);

    // ---- Capabilities.

    static u32 MaxTextureWidth();
    static u32 MaxTextureHeight();
    // Probed once (needs a context); false while no extension string is available.
    static bool SupportsNPOTTextures();
    static bool SupportsNPOTRepeat();
    static bool SupportsNonSquareMipmaps();
    static bool SupportsNPOTMipmapGeneration();
    // Fixed at the first call: false when the window option NO_MIPMAPPING is set.
    static bool SupportsMipmapping();
    static bool SupportsUVFactors();
    // True when a window option text counts as set: starts with 1, J, j, Y or y,
    // or is exactly "true" ignoring case. Null counts as not set.
    static bool IsOptionSet(const char* text);
    // Indices of the platform window's start-up options read here.
    enum WindowOptionIndex { Option_ForcePOT = 3, Option_NoMipmapping = 4 };
    // Text of start-up option `index` of the platform window; null without a
    // window. Valid until the window's options change.
    static const char* WindowOption(int index);

    // ---- Context and platform.

    // Creates and makes current the OpenGL context on `window` (which must
    // outlive its use, until DestroyRAL or the next InitRAL), asks about a
    // software renderer, sets up the initial state. Returns the OpenGL version
    // text (owned by OpenGL, valid while the context lives) or null on failure.
    static const char* InitRAL(RenderWindow* window);
    // Software state to its start values, fixed OpenGL state sent, all cached
    // state invalidated and sent; ends with the application's own states
    // (SetApplicationStates).
    static void InitialRALStates();
    // After the context was recreated: every cached state is sent again.
    static void WakeUpRAL();
    // Releases and destroys the context; frees the blank pointer image and
    // forgets the window (which is about to close).
    static void DestroyRAL();
    static void VSync(bool on);
    static bool IsVSyncEnabled();
    // Requests a change of display mode from the platform window (applied
    // after its next buffer swap).
    static void Fullscreen(bool on);
    static bool IsFullscreen();
    static void SetMousePointerMode(int mode);
    static int GetMousePointerMode();
    // The pointer's position in window pixels from the top left, also while
    // it is captured (RenderWindow::PointerPosition); false without a window
    // that can say.
    static bool GetPointerPosition(int& x, int& y);

    // ---- Static state (initial value at program load in brackets).

    static void* glContext;                 // the OpenGL context [null]
    static RenderWindow* render_window;     // the window of the context [null]
    static u8* blank_cursor;                // 256 zero bytes: invisible 16x16 pointer [null]
    static float current_color[4];          // [1,1,1,1]
    static float applied_color[4];          // [-1,-1,-1,-1]
    static bool color_modified;             // [true]
    static u32 enabled_render_flags;        // [0]
    static u32 applied_render_flags;        // [0]
    static bool render_flags_modified;      // [true]
    static u32 current_blend_factors;       // source << 16 | destination [0]
    static u32 applied_blend_factors;       // [0]
    static int current_depth_mask;          // [1]
    static int applied_depth_mask;          // -1 unknown [-1]
    static int current_shade_model;         // [1]
    static int applied_shade_model;         // 2 = invalid, forces a send [2]
    static int desired_shade_model;         // [1]
    static u32 enabled_draw_arrays;         // [0]
    static u32 applied_draw_arrays;         // [0]
    static bool enabled_draw_arrays_modified;  // [true]
    static VertexElementInfo vertex_element_info[Array_Count];
    static bool draw_array_pointer_modified;   // [true]
    static float matrix[Matrix_Count][16];
    static bool matrix_changed[Matrix_Count];
    static bool matrix_is_identity[Matrix_Count];
    static float matrix_stack[Matrix_Count][32][16];
    static int matrix_stack_count[Matrix_Count];
    static int current_matrix_mode;         // MatrixType [0]
    static float uv_factor[3];              // [1,1,1]
    static float uv_factor_matrix[16];      // [identity]
    static bool uses_uv_factor;             // [false]
    static bool uv_factor_changed;          // [false]
    static u32 current_texture_id;          // [0]
    static float fog_start, fog_end, fog_density;  // [17, 34, 0.3]
    static u32 max_texture_width, max_texture_height;  // [2048, 2048]
    static int g_supports_non_pot_textures;     // -1 not probed, 0 no, 1 yes [-1]
    static int g_supports_non_square_mipmaps;   // [-1]
    static int g_supports_non_pot_repeat;       // [0]
    static int vsync;                           // -1 unknown [-1]
    static int fullscreen;                      // -1 unknown [-1]
    static int mouse_pointer_mode;              // [0]
    static u32 clear_buffer_bit_mask;           // GL buffer bits Clear may touch [all]
    static const u32* vertex_count_source;      // vertices written to the bound arrays, null unknown [null]

    // The application's own start state (GameHooks::initial_renderer_states),
    // run at the end of every InitRAL; null runs nothing.
    static void SetApplicationStates(void (*hook)());

private:
    // Hands the stored vsync wish to the context (when one exists).
    static void ApplyVSync();
    static void (*application_states)();
};

}  // namespace KX
