// State cache, software matrices and texture wrappers of KX::RAL.
// The parts that touch the platform window (context, pointer, display mode,
// window options) are in ral_platform.cpp.
#include "engine/render/ral.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/foundation/matrix4x4.h"
#include "engine/render/display_metrics.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_checks.h"

namespace KX {

namespace {

// Indexed by render-flag number: bit f of enabled_render_flags and applied_render_flags switches
// the capability at entry f, so the order here must match the RenderFlag numbering.
const GLenum kRenderFlagCaps[RAL::RenderFlag_Count] = {
    GL_BLEND,        GL_TEXTURE_2D,     GL_CULL_FACE, GL_LIGHTING,       GL_SCISSOR_TEST,
    GL_DEPTH_TEST,   GL_MULTISAMPLE,    GL_NORMALIZE, GL_DITHER,         GL_COLOR_MATERIAL,
    GL_COLOR_LOGIC_OP, GL_LIGHT0,       GL_FOG};

// Indexed by the blend-factor numbers packed by BlendFunc; entries 0 and 5 both give GL_ZERO, and
// out-of-range numbers also fall back to GL_ZERO through Map.
const GLenum kBlendFactors[6] = {GL_ZERO, GL_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_COLOR, GL_ZERO};

// Indexed by array number, matching the bits of enabled_draw_arrays and the entries of
// vertex_element_info.
const GLenum kArrayStates[RAL::Array_Count] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
                                               GL_COLOR_ARRAY, GL_NORMAL_ARRAY};

// Indexed by the type numbers stored in VertexElementInfo::type and passed to DrawIndices.
const GLenum kAttribTypes[5] = {GL_FLOAT, GL_UNSIGNED_BYTE, GL_SHORT, GL_BYTE, GL_UNSIGNED_SHORT};

// Index 0 is flat and 1 is smooth; applied_shade_model uses 2, outside this table, to mean "not
// yet sent".
const GLenum kShadeModels[2] = {GL_FLAT, GL_SMOOTH};

const GLenum kMatrixModes[RAL::Matrix_Count] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};

const GLenum kVertexModes[3] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINES};

const GLenum kTextureFormats[3] = {GL_RGB, GL_RGBA, GL_ALPHA};

const GLenum kTextureDataTypes[2] = {GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_BYTE};

const GLint kTextureWraps[3] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_CLAMP};

const GLint kMinFilters[4] = {GL_NEAREST, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST,
                              GL_LINEAR_MIPMAP_LINEAR};
// Magnification cannot use mipmaps in OpenGL, so the two mipmap minification filters pair with
// plain GL_LINEAR here; one filter number picks a valid pair from both tables.
const GLint kMagFilters[4] = {GL_NEAREST, GL_LINEAR, GL_LINEAR, GL_LINEAR};

const GLint kTexEnvModes[6] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD, GL_COMBINE};

const GLenum kHintParameters[5] = {GL_GENERATE_MIPMAP_HINT, GL_FOG_HINT, GL_LINE_SMOOTH_HINT,
                                   GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT};
const GLenum kHintValues[2] = {GL_FASTEST, GL_NICEST};

const GLenum kMaterialParameters[4] = {GL_SHININESS, GL_SPECULAR, GL_AMBIENT, GL_DIFFUSE};
const GLenum kLightParameters[4] = {GL_POSITION, GL_SPECULAR, GL_AMBIENT, GL_DIFFUSE};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Low RenderFlag_Count bits set, used to keep a complemented flag word inside the valid flags.
constexpr u32 kAllRenderFlags = (1u << RAL::RenderFlag_Count) - 1u;
constexpr u32 kAllArrays = (1u << RAL::Array_Count) - 1u;

// Table lookups that tolerate out-of-range numbers by using entry 0.
template <typename T, size_t N>
T Map(const T (&table)[N], int index) {
    // Example: Map(kVertexModes, 5) is out of range for the 3 entries and yields GL_TRIANGLES, and
    // a negative index does the same.
    return (index >= 0 && static_cast<size_t>(index) < N) ? table[index] : table[0];
}

// r = a x b, all column-major. `r` may not alias `a` or `b`.
void Multiply(float* r, const float* a, const float* b) {
    // Entry (row, c) is the dot product of row `row` of a with column c of b; writing into a or b
    // would corrupt values still to be read, hence the temporary in MultiplyCurrent.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = a[0 * 4 + row] * b[c * 4 + 0] + a[1 * 4 + row] * b[c * 4 + 1] +
                             a[2 * 4 + row] * b[c * 4 + 2] + a[3 * 4 + row] * b[c * 4 + 3];
}

// The current matrix and its flags.
float* Current() { return RAL::matrix[RAL::current_matrix_mode]; }

// Clears the identity flag even when the result happens to be the identity, so the next upload
// uses LoadMatrixf rather than LoadIdentity; the outcome is the same, only less cheap.
void MarkChanged() {
    RAL::matrix_changed[RAL::current_matrix_mode] = true;
    RAL::matrix_is_identity[RAL::current_matrix_mode] = false;
}

// M = M x a, or M = a when M is known to be the identity.
void MultiplyCurrent(const float* a) {
    float* m = Current();
    // Multiplying by the identity would give `a` again, so the product is skipped.
    if (RAL::matrix_is_identity[RAL::current_matrix_mode]) {
        std::memcpy(m, a, sizeof(float) * 16);
    } else {
        float r[16];
        Multiply(r, m, a);
        std::memcpy(m, r, sizeof(r));
    }
    MarkChanged();
}

// Sends matrix `type` when it changed since its last upload. OpenGL's matrix
// mode must be `type` at this point.
void UploadMatrix(int type) {
    // Uploads are lazy: setters only mark a matrix, and this sends it once before a draw or when
    // the mode is switched away from it.
    if (!RAL::matrix_changed[type])
        return;
    RAL::matrix_changed[type] = false;
    if (RAL::matrix_is_identity[type])
        gl.LoadIdentity();
    else
        gl.LoadMatrixf(RAL::matrix[type]);
}

// Sends the texture matrix made from the texture-coordinate factor.
void UploadUVFactorMatrix() {
    // The texture matrix is selected only for this load and the mode belonging to
    // current_matrix_mode is restored, because UploadMatrix relies on OpenGL's mode matching the
    // cached one.
    RAL::uv_factor_changed = false;
    gl.MatrixMode(GL_TEXTURE);
    if (RAL::uses_uv_factor)
        gl.LoadMatrixf(RAL::uv_factor_matrix);
    else
        gl.LoadIdentity();
    gl.MatrixMode(Map(kMatrixModes, RAL::current_matrix_mode));
}

// Before a draw: matrices, cached state, texture matrix.
void PrepareDraw() {
    // Only the current mode's matrix is sent here; matrices of other modes were already sent by
    // MatrixMode when it switched away from them.
    UploadMatrix(RAL::current_matrix_mode);
    RAL::ApplyCurrentStates();
    if (RAL::uv_factor_changed)
        UploadUVFactorMatrix();
}

// Any change of pointer, component count, type or stride clears applied_pointer, which makes
// ApplyCurrentStates see pointer != applied_pointer and resend that array's pointer call.
void SetArrayPointer(int element, int components, int type, int stride, const void* pointer) {
    RAL::VertexElementInfo& e = RAL::vertex_element_info[element];
    if (e.pointer != pointer || e.components != components || e.type != type) {
        e.pointer = pointer;
        e.components = components;
        e.type = type;
        e.applied_pointer = nullptr;
    }
    if (e.stride != stride) {
        e.stride = stride;
        e.applied_pointer = nullptr;
    }
    if (!e.applied_pointer)
        RAL::draw_array_pointer_modified = true;
}

// Makes every cached state differ from its applied value and sends it all.
// Used after the context was created or recreated, when OpenGL holds its
// defaults: the applied values are set to the complement of the wish so that
// every flag and array is sent explicitly (also those OpenGL enables by
// default, such as dithering).
void InvalidateAndApply() {
    // Clearing every applied pointer forces all arrays to be re-specified in the new context.
    for (RAL::VertexElementInfo& e : RAL::vertex_element_info)
        e.applied_pointer = nullptr;
    RAL::draw_array_pointer_modified = true;
    std::memcpy(RAL::applied_color, RAL::current_color, sizeof(RAL::applied_color));
    // An alpha of -1000 differs from any colour in the usual 0..1 range, so the comparison in
    // ApplyCurrentStates sends the colour.
    RAL::applied_color[3] = -1000.0f;
    RAL::color_modified = true;
    // Example with flags 0 and 2 wished on out of three: applied becomes binary 010, every bit
    // differs, and each of the three flags is enabled or disabled explicitly.
    RAL::applied_render_flags = ~RAL::enabled_render_flags & kAllRenderFlags;
    RAL::render_flags_modified = true;
    RAL::applied_draw_arrays = ~RAL::enabled_draw_arrays & kAllArrays;
    RAL::enabled_draw_arrays_modified = true;
    // All-ones blend factors, depth mask -1 and shade model 2 never equal a value the setters
    // store, so each of these is resent too.
    RAL::applied_blend_factors = 0xFFFFFFFFu;
    RAL::applied_depth_mask = -1;
    RAL::applied_shade_model = 2;
    RAL::ApplyCurrentStates();
}

}  // namespace

// ---- Static state ---------------------------------------------------------

void* RAL::glContext = nullptr;
RenderWindow* RAL::render_window = nullptr;
u8* RAL::blank_cursor = nullptr;
float RAL::current_color[4] = {1, 1, 1, 1};
// Negative components cannot equal the start colour, so the first apply sends it.
float RAL::applied_color[4] = {-1, -1, -1, -1};
void (*RAL::application_states)() = nullptr;
bool RAL::color_modified = true;
u32 RAL::enabled_render_flags = 0;
u32 RAL::applied_render_flags = 0;
bool RAL::render_flags_modified = true;
u32 RAL::current_blend_factors = 0;
u32 RAL::applied_blend_factors = 0;
int RAL::current_depth_mask = 1;
// -1 means "unknown": it differs from both 0 and 1, so the first ApplyCurrentStates sends the
// depth mask, and Clear treats it as writes off.
int RAL::applied_depth_mask = -1;
int RAL::current_shade_model = 1;
int RAL::applied_shade_model = 2;
int RAL::desired_shade_model = 1;
u32 RAL::enabled_draw_arrays = 0;
u32 RAL::applied_draw_arrays = 0;
bool RAL::enabled_draw_arrays_modified = true;
// The normal array always has 3 components, as NormalPointer passes, so its entry starts with 3.
RAL::VertexElementInfo RAL::vertex_element_info[RAL::Array_Count] = {
    {nullptr, 0, 0, 0, nullptr},
    {nullptr, 0, 0, 0, nullptr},
    {nullptr, 0, 0, 0, nullptr},
    {nullptr, 3, 0, 0, nullptr}};
bool RAL::draw_array_pointer_modified = true;
float RAL::matrix[RAL::Matrix_Count][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
bool RAL::matrix_changed[RAL::Matrix_Count] = {true, true, true};
bool RAL::matrix_is_identity[RAL::Matrix_Count] = {true, true, true};
// Each matrix mode has its own stack of 32 matrices; PushMatrix refuses to go deeper.
float RAL::matrix_stack[RAL::Matrix_Count][32][16] = {};
int RAL::matrix_stack_count[RAL::Matrix_Count] = {0, 0, 0};
int RAL::current_matrix_mode = RAL::Matrix_ModelView;
float RAL::uv_factor[3] = {1, 1, 1};
float RAL::uv_factor_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool RAL::uses_uv_factor = false;
bool RAL::uv_factor_changed = false;
u32 RAL::current_texture_id = 0;
float RAL::fog_start = 17.0f;
float RAL::fog_end = 34.0f;
float RAL::fog_density = 0.3f;
u32 RAL::max_texture_width = 2048;
u32 RAL::max_texture_height = 2048;
// -1 means not yet determined; SupportsNPOTTextures replaces it with 0 or 1 and afterwards returns
// the cached answer.
int RAL::g_supports_non_pot_textures = -1;
int RAL::g_supports_non_square_mipmaps = -1;
int RAL::g_supports_non_pot_repeat = 0;
// -1 differs from both 0 and 1, so the first VSync call always sends its setting.
int RAL::vsync = -1;
int RAL::fullscreen = -1;
int RAL::mouse_pointer_mode = RAL::Pointer_Visible;
// All bits set lets every buffer bit chosen in Clear through.
u32 RAL::clear_buffer_bit_mask = 0xFFFFFFFFu;
// When set, points at the number of vertices in the current position data; DrawArrays checks draws
// against it.
const u32* RAL::vertex_count_source = nullptr;

// ---- State setters --------------------------------------------------------

void RAL::Color4f(float r, float g, float b, float a) {
    current_color[0] = r;
    current_color[1] = g;
    current_color[2] = b;
    current_color[3] = a;
    // Only the cache changes; OpenGL gets the colour at the next draw through ApplyCurrentStates.
    color_modified = true;
}

void RAL::Color4fv(const float* rgba) { Color4f(rgba[0], rgba[1], rgba[2], rgba[3]); }

void RAL::Color4ub(u8 r, u8 g, u8 b, u8 a) {
    // Example: 255 becomes 1.0 and 128 becomes about 0.502.
    const float k = 1.0f / 255.0f;
    Color4f(r * k, g * k, b * k, a * k);
}

void RAL::EnableRenderFlag(int flag) { SetRenderFlag(flag, true); }

void RAL::DisableRenderFlag(int flag) { SetRenderFlag(flag, false); }

void RAL::SetRenderFlag(int flag, bool on) {
    // Out-of-range flag numbers are ignored, and the modified mark is set only on a real change so
    // that unchanged flags cost nothing at the next draw.
    if (flag < 0 || flag >= RenderFlag_Count)
        return;
    const u32 bit = 1u << flag;
    const u32 wanted = on ? (enabled_render_flags | bit) : (enabled_render_flags & ~bit);
    if (wanted != enabled_render_flags) {
        enabled_render_flags = wanted;
        render_flags_modified = true;
    }
}

bool RAL::IsRenderFlagEnabled(int flag) {
    // Reports the wished state, which may not have reached OpenGL until the next draw.
    return flag >= 0 && flag < RenderFlag_Count && (enabled_render_flags & (1u << flag)) != 0;
}

void RAL::BlendFunc(int source, int destination) {
    // Source in the high 16 bits, destination in the low 16; example BlendFunc(1, 3) stores
    // 0x00010003, which ApplyCurrentStates turns into GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    current_blend_factors = (static_cast<u32>(source) << 16) | (static_cast<u32>(destination) & 0xFFFFu);
}

// Cached only; sent at the next ApplyCurrentStates when it differs from applied_depth_mask.
void RAL::DepthMask(bool on) { current_depth_mask = on ? 1 : 0; }

void RAL::ShadeModel(int mode) {
    current_shade_model = mode;
    desired_shade_model = mode;
}

void RAL::EnableArray(int element) { EnableArray(element, true); }

void RAL::DisableArray(int element) { EnableArray(element, false); }

void RAL::EnableArray(int element, bool on) {
    // Same rules as SetRenderFlag: out-of-range numbers are ignored and only real changes mark the
    // arrays for resending.
    if (element < 0 || element >= Array_Count)
        return;
    const u32 bit = 1u << element;
    const u32 wanted = on ? (enabled_draw_arrays | bit) : (enabled_draw_arrays & ~bit);
    if (wanted != enabled_draw_arrays) {
        enabled_draw_arrays = wanted;
        enabled_draw_arrays_modified = true;
    }
}

void RAL::VertexPointer(int components, int type, int stride, const void* pointer) {
    SetArrayPointer(Array_Position, components, type, stride, pointer);
    // A new position pointer drops the vertex count, so a count belonging to older data is not
    // checked against it; SetVertexCountSource has to follow this call.
    vertex_count_source = nullptr;
}

void RAL::TexCoordPointer(int components, int type, int stride, const void* pointer) {
    SetArrayPointer(Array_TexCoord, components, type, stride, pointer);
}

void RAL::ColorPointer(int components, int type, int stride, const void* pointer) {
    SetArrayPointer(Array_Color, components, type, stride, pointer);
}

void RAL::NormalPointer(int type, int stride, const void* pointer) {
    SetArrayPointer(Array_Normal, 3, type, stride, pointer);
}

// ---- Matrices -------------------------------------------------------------

void RAL::MatrixMode(int type) {
    // Switching to the current mode is a no-op, so nothing is uploaded or sent then.
    if (type == current_matrix_mode || type < 0 || type >= Matrix_Count)
        return;
    // The outgoing matrix is sent while OpenGL's mode still matches it, because UploadMatrix loads
    // into whatever mode is selected.
    UploadMatrix(current_matrix_mode);
    current_matrix_mode = type;
    gl.MatrixMode(kMatrixModes[type]);
}

void RAL::LoadIdentity() {
    // Already the identity: nothing to copy and no upload to trigger.
    if (matrix_is_identity[current_matrix_mode])
        return;
    std::memcpy(Current(), kIdentity, sizeof(kIdentity));
    matrix_is_identity[current_matrix_mode] = true;
    matrix_changed[current_matrix_mode] = true;
}

void RAL::LoadMatrix(const Matrix4x4<float>& m) {
    std::memcpy(Current(), m.m, sizeof(float) * 16);
    MarkChanged();
}

void RAL::MultMatrix(const Matrix4x4<float>& m) { MultiplyCurrent(m.m); }

void RAL::MultMat(const float* m) { MultiplyCurrent(m); }

void RAL::PushMatrix() {
    int& n = matrix_stack_count[current_matrix_mode];
    // A full stack ignores the push, and the matching pop then restores an older matrix.
    if (n >= 32)
        return;
    std::memcpy(matrix_stack[current_matrix_mode][n], Current(), sizeof(float) * 16);
    ++n;
}

void RAL::PopMatrix() {
    int& n = matrix_stack_count[current_matrix_mode];
    // Popping an empty stack is ignored and leaves the current matrix unchanged.
    if (n <= 0)
        return;
    --n;
    std::memcpy(Current(), matrix_stack[current_matrix_mode][n], sizeof(float) * 16);
    MarkChanged();
}

void RAL::Translate3f(float x, float y, float z) {
    float* m = Current();
    // On the identity the product with a translation only fills the last column, so it is written
    // directly.
    if (matrix_is_identity[current_matrix_mode]) {
        m[12] = x;
        m[13] = y;
        m[14] = z;
    } else {
        // M x T adds x, y and z times the first three columns to the fourth column.
        for (int r = 0; r < 4; ++r)
            m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
    }
    MarkChanged();
}

void RAL::TranslateXYf(float x, float y) { Translate3f(x, y, 0.0f); }
void RAL::TranslateXf(float x) { Translate3f(x, 0.0f, 0.0f); }
void RAL::TranslateYf(float y) { Translate3f(0.0f, y, 0.0f); }
void RAL::TranslateZf(float z) { Translate3f(0.0f, 0.0f, z); }

void RAL::Scale3f(float x, float y, float z) {
    float* m = Current();
    // On the identity the diagonal holds the scale factors, and the other entries stay as they
    // are.
    if (matrix_is_identity[current_matrix_mode]) {
        m[0] = x;
        m[5] = y;
        m[10] = z;
    } else {
        // M x S scales the first three columns by x, y and z; the translation column stays
        // untouched.
        for (int r = 0; r < 4; ++r) {
            m[r] *= x;
            m[4 + r] *= y;
            m[8 + r] *= z;
        }
    }
    MarkChanged();
}

void RAL::ScaleXYf(float x, float y) { Scale3f(x, y, 1.0f); }
void RAL::ScaleXf(float x) { Scale3f(x, 1.0f, 1.0f); }
void RAL::ScaleYf(float y) { Scale3f(1.0f, y, 1.0f); }
void RAL::Scalef(float s) { Scale3f(s, s, s); }

void RAL::Rotatef(float angle, float x, float y, float z, bool normalize) {
    if (normalize) {
        // A zero-length axis is left unchanged rather than divided by zero.
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len > 0.0f) {
            x /= len;
            y /= len;
            z /= len;
        }
    }
    // Degrees to radians for the cosine and sine of the axis-angle rotation matrix, stored
    // column-major.
    const float rad = angle * 0.017453292f;
    const float c = std::cos(rad), s = std::sin(rad), t = 1.0f - c;
    const float r[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                         t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                         t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                         0,                 0,                 0,                 1};
    MultiplyCurrent(r);
}

void RAL::Frustum(float left, float right, float bottom, float top, float near_plane,
                  float far_plane) {
    // The OpenGL frustum matrix in column-major order; left/right, bottom/top and near/far must
    // each differ, otherwise the divisions fail.
    const float f[16] = {2 * near_plane / (right - left), 0, 0, 0,
                         0, 2 * near_plane / (top - bottom), 0, 0,
                         (right + left) / (right - left), (top + bottom) / (top - bottom),
                         -(far_plane + near_plane) / (far_plane - near_plane), -1,
                         0, 0, -2 * far_plane * near_plane / (far_plane - near_plane), 0};
    MultiplyCurrent(f);
}

void RAL::Perspective(float width, float height, float fovy, float near_plane, float far_plane,
                      float aspect) {
    // A non-positive aspect means "take it from the size": 1920 x 1080 gives about 1.778.
    if (aspect <= 0.0f)
        aspect = width / height;
    // The factor is degrees to radians halved, so this is near times the tangent of half the
    // vertical field of view; example fovy 90 and near 1 give top 1, and aspect 1.778 then gives
    // right 1.778.
    const float top = near_plane * std::tan(fovy * 0.008726646f);
    const float right = aspect * top;
    Frustum(-right, right, -top, top, near_plane, far_plane);
}

void RAL::Ortho(float left, float right, float bottom, float top, float near_plane,
                float far_plane) {
    // The OpenGL orthographic matrix in column-major order, multiplied onto the current matrix
    // like Frustum.
    const float o[16] = {2 / (right - left), 0, 0, 0,
                         0, 2 / (top - bottom), 0, 0,
                         0, 0, -2 / (far_plane - near_plane), 0,
                         -(right + left) / (right - left), -(top + bottom) / (top - bottom),
                         (far_plane + near_plane) / (near_plane - far_plane), 1};
    MultiplyCurrent(o);
}

float* RAL::GetMatrix(int type) {
    // Out-of-range types fall back to index 0. The pointer reaches the cache directly, so writes
    // through it set no changed flag and are not uploaded by themselves.
    return matrix[(type >= 0 && type < Matrix_Count) ? type : 0];
}

void RAL::TransformCoord(Vector3D<float>& out, const Vector3D<float>& in, const float* m) {
    const float x = in.x, y = in.y, z = in.z;
    // Affine transform only: the fourth row is ignored and there is no division by w, so
    // perspective matrices do not give screen coordinates here.
    out.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    out.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void RAL::TransformCoord(Vector2D<float>& out, const Vector3D<float>& in, const float* m) {
    const float x = in.x, y = in.y, z = in.z;
    out.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.y = m[1] * x + m[5] * y + m[9] * z + m[13];
}

void RAL::TransformCoord(Vector2D<float>& out, const Vector2D<float>& in, const float* m) {
    const float x = in.x, y = in.y;
    // The input is taken as z = 0, so the third column plays no part.
    out.x = m[0] * x + m[4] * y + m[12];
    out.y = m[1] * x + m[5] * y + m[13];
}

// ---- Drawing --------------------------------------------------------------

void RAL::DrawArrays(int mode, int first, int count, const char* file, int line,
                     const char* function) {
    // -1 tells DrawFits that no vertex count is known.
    const int length = vertex_count_source ? static_cast<int>(*vertex_count_source) : -1;
    // A draw that DrawFits rejects sends no state and is skipped.
    if (!RenderChecks::DrawFits(first, count, length, file, line, function))
        return;
    PrepareDraw();
    gl.DrawArrays(Map(kVertexModes, mode), first, count);
    RenderChecks::AfterDraw(file, line, function);
}

void RAL::DrawIndices(int mode, int count, int type, const void* indices, const char* file,
                      int line, const char* function) {
    // Index draws pass no count because the indices may reach anywhere in the arrays.
    if (!RenderChecks::DrawFits(0, count, -1, file, line, function))
        return;
    PrepareDraw();
    gl.DrawElements(Map(kVertexModes, mode), count, Map(kAttribTypes, type), indices);
    RenderChecks::AfterDraw(file, line, function);
}

void RAL::SetVertexCountSource(const u32* count) { vertex_count_source = count; }

void RAL::ForgetVertexCount(const u32* count) {
    // Clears only when the caller owns the registered counter, so releasing an old counter cannot
    // drop one registered later.
    if (vertex_count_source == count)
        vertex_count_source = nullptr;
}

void RAL::ApplyCurrentStates() {
    // 1. Colour. OpenGL's current colour is undefined after drawing with a
    // colour array, so while the array is on the colour is marked for resending.
    if (enabled_draw_arrays & (1u << Array_Color)) {
        // The alpha sentinel makes the colour compare unequal once the array is off again, so the
        // plain colour is resent after the array's colours.
        color_modified = true;
        applied_color[3] = -1000.0f;
    } else if (color_modified &&
               (current_color[0] != applied_color[0] || current_color[1] != applied_color[1] ||
                current_color[2] != applied_color[2] || current_color[3] != applied_color[3])) {
        std::memcpy(applied_color, current_color, sizeof(applied_color));
        gl.Color4f(current_color[0], current_color[1], current_color[2], current_color[3]);
    }

    // 2. Render flags, per-bit differences.
    if (render_flags_modified) {
        render_flags_modified = false;
        // Example: wished 101 against applied 110 gives diff 011, so flag 0 is enabled, flag 1
        // disabled and flag 2 not touched.
        const u32 diff = enabled_render_flags ^ applied_render_flags;
        for (int f = 0; f < RenderFlag_Count; ++f) {
            const u32 bit = 1u << f;
            if (!(diff & bit))
                continue;
            if (enabled_render_flags & bit)
                gl.Enable(kRenderFlagCaps[f]);
            else
                gl.Disable(kRenderFlagCaps[f]);
        }
        applied_render_flags = enabled_render_flags;
    }

    // 3. Blend factors wait until blending is on.
    if (current_blend_factors != applied_blend_factors &&
        (enabled_render_flags & (1u << RenderFlag_Blend))) {
        // While blending is off the factors wait in current_blend_factors; applied_blend_factors
        // keeps the last sent value until blending is enabled.
        gl.BlendFunc(Map(kBlendFactors, static_cast<int>(current_blend_factors >> 16)),
                     Map(kBlendFactors, static_cast<int>(current_blend_factors & 0xFFFFu)));
        applied_blend_factors = current_blend_factors;
    }

    // 4. Client arrays.
    if (enabled_draw_arrays_modified) {
        enabled_draw_arrays_modified = false;
        const u32 diff = enabled_draw_arrays ^ applied_draw_arrays;
        for (int e = 0; e < Array_Count; ++e) {
            const u32 bit = 1u << e;
            if (!(diff & bit))
                continue;
            if (enabled_draw_arrays & bit)
                gl.EnableClientState(kArrayStates[e]);
            else
                gl.DisableClientState(kArrayStates[e]);
        }
        applied_draw_arrays = enabled_draw_arrays;
    }

    // 5. Array pointers.
    if (draw_array_pointer_modified) {
        draw_array_pointer_modified = false;
        for (int e = 0; e < Array_Count; ++e) {
            VertexElementInfo& info = vertex_element_info[e];
            // Comparing with applied_pointer sends only the arrays that SetArrayPointer or
            // InvalidateAndApply marked.
            if (info.pointer == info.applied_pointer)
                continue;
            info.applied_pointer = info.pointer;
            const GLenum type = Map(kAttribTypes, info.type);
            switch (e) {
            case Array_Position:
                gl.VertexPointer(info.components, type, info.stride, info.pointer);
                break;
            case Array_TexCoord:
                gl.TexCoordPointer(info.components, type, info.stride, info.pointer);
                break;
            case Array_Color:
                gl.ColorPointer(info.components, type, info.stride, info.pointer);
                break;
            default:
                // The last array is the normal array, which OpenGL specifies without a component
                // count.
                gl.NormalPointer(type, info.stride, info.pointer);
                break;
            }
        }
    }

    // 6. Depth writes.
    if (current_depth_mask != applied_depth_mask) {
        // Any nonzero value counts as on.
        gl.DepthMask(current_depth_mask != 0 ? GL_TRUE : GL_FALSE);
        applied_depth_mask = current_depth_mask;
    }

    // 7. Shade model.
    if (current_shade_model != applied_shade_model) {
        gl.ShadeModel(Map(kShadeModels, current_shade_model));
        applied_shade_model = current_shade_model;
    }
}

void RAL::Clear(u32 bits) {
    GLbitfield mask = 0;
    if (bits & Clear_Color)
        mask |= GL_COLOR_BUFFER_BIT;
    if (bits & Clear_Depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (bits & Clear_Stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    // clear_buffer_bit_mask can remove buffers from every clear, whatever the caller asks for.
    mask &= clear_buffer_bit_mask;
    if (!(mask & GL_DEPTH_BUFFER_BIT)) {
        gl.Clear(mask);
        return;
    }
    // glClear honours the depth mask: depth writes must be on for the clear.
    // An unknown applied state (-1) is treated like "off"; the cache is left
    // alone, so an unknown state is still resent by the next draw.
    if (applied_depth_mask != 1)
        gl.DepthMask(GL_TRUE);
    gl.Clear(mask);
    // The previous state is restored only when it is known to be off; with 1 there is nothing to
    // undo.
    if (applied_depth_mask == 0)
        gl.DepthMask(GL_FALSE);
}

void RAL::ClearColor4f(float r, float g, float b, float a) { gl.ClearColor(r, g, b, a); }

void RAL::Viewport(int x, int y, int w, int h) { gl.Viewport(x, y, w, h); }

void RAL::ScissorScreen(int x, int y, int w, int h) { gl.Scissor(x, y, w, h); }

void RAL::ScissorViewport(float x, float y, float w, float h) {
    // x and y are offsets from the viewport origin; all four values are truncated to integers.
    gl.Scissor(static_cast<GLint>(viewport[0] + x), static_cast<GLint>(viewport[1] + y),
               static_cast<GLsizei>(w), static_cast<GLsizei>(h));
}

void RAL::ScissorLogical(float x, float y, float w, float h) {
    const ScissorRect rect = NormalizedScissorRect(viewport, x, y, w, h);
    gl.Scissor(rect.x, rect.y, rect.w, rect.h);
}

void RAL::ColorMask(u32 bits) {
    // Bit 0 is red, 1 green, 2 blue and 3 alpha; example 7 keeps colour writes and turns alpha
    // writes off.
    gl.ColorMask((bits & 1u) ? GL_TRUE : GL_FALSE, (bits & 2u) ? GL_TRUE : GL_FALSE,
                 (bits & 4u) ? GL_TRUE : GL_FALSE, (bits & 8u) ? GL_TRUE : GL_FALSE);
}

void RAL::Light(int index, int parameter, const float* values) {
    // The light number is added to GL_LIGHT0, so index 0 is the first light.
    gl.Lightfv(static_cast<GLenum>(GL_LIGHT0 + index), Map(kLightParameters, parameter), values);
}

void RAL::Material(int parameter, float value) {
    // The material value applies to both front and back faces.
    gl.Materialf(GL_FRONT_AND_BACK, Map(kMaterialParameters, parameter), value);
}

void RAL::Material(int parameter, const float* values) {
    gl.Materialfv(GL_FRONT_AND_BACK, Map(kMaterialParameters, parameter), values);
}

void RAL::TexEnvMode(int mode) {
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, Map(kTexEnvModes, mode));
}

void RAL::Hint(int parameter, int value) {
    gl.Hint(Map(kHintParameters, parameter), Map(kHintValues, value));
}

u32 RAL::GetError() { return gl.GetError(); }

// ---- Textures -------------------------------------------------------------

void RAL::GenTextures(int n, u32* ids) { gl.GenTextures(n, ids); }

void RAL::DeleteTextures(int n, u32* ids) {
    if (n <= 0 || !ids)
        return;
    // OpenGL gets the ids before they are zeroed below.
    gl.DeleteTextures(n, ids);
    for (int i = 0; i < n; ++i) {
        // The cache forgets a deleted bound id, so binding a reused id later is not skipped as
        // already bound.
        if (ids[i] == current_texture_id)
            current_texture_id = 0;
        ids[i] = 0;
    }
}

void RAL::TexBind2D(u32 id) {
    // Already bound: the call does nothing, and the texture-coordinate factor stays as it is.
    if (id == current_texture_id)
        return;
    current_texture_id = id;
    gl.BindTexture(GL_TEXTURE_2D, id);
    // A texture bound without a factor uses texture coordinates unchanged, so a factor still in
    // use is turned off and the identity texture matrix is sent at the next draw.
    if (uses_uv_factor) {
        uses_uv_factor = false;
        uv_factor_changed = true;
    }
}

void RAL::TexBind2D(u32 id, const float* factor) {
    // When the id is already bound the call returns before SetUVFactor, so the given factor is not
    // applied.
    if (id == current_texture_id)
        return;
    current_texture_id = id;
    gl.BindTexture(GL_TEXTURE_2D, id);
    SetUVFactor(factor);
}

void RAL::SetUVFactor(const float* factor) {
    // Only the first two components are compared; while a factor is in use, a change of factor[2]
    // alone keeps the old matrix.
    if (!uses_uv_factor || factor[0] != uv_factor[0] || factor[1] != uv_factor[1]) {
        uv_factor[0] = factor[0];
        uv_factor[1] = factor[1];
        uv_factor[2] = factor[2];
        std::memcpy(uv_factor_matrix, kIdentity, sizeof(kIdentity));
        // Texture coordinates are divided by the factor; example with the crop scaler copying 100
        // pixels into 256, step_x is 256 / 99.5, about 2.573, and u = 1 maps to 99.5 / 256, the
        // centre of the last copied texel.
        uv_factor_matrix[0] = 1.0f / factor[0];
        uv_factor_matrix[5] = 1.0f / factor[1];
        uv_factor_matrix[10] = factor[2];
        uv_factor_changed = true;
    }
    uses_uv_factor = true;
}

void RAL::TexFilter2D(int filter) {
    // Minification and magnification come from one filter number through the two paired tables.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Map(kMinFilters, filter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Map(kMagFilters, filter));
}

void RAL::TexWrap2D(int wrap_s, int wrap_t) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Map(kTextureWraps, wrap_s));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Map(kTextureWraps, wrap_t));
}

void RAL::TexGenMipmaps2D(bool on) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, on ? GL_TRUE : GL_FALSE);
}

void RAL::TexImage2D(int format, int w, int h, int type, const void* pixels) {
    const GLenum f = Map(kTextureFormats, format);
    // The internal format is the same as the pixel format.
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), w, h, 0, f,
                  Map(kTextureDataTypes, type), pixels);
}

void RAL::TexSubImage2D(int format, int x, int y, int w, int h, int type, const void* pixels) {
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, Map(kTextureFormats, format),
                     Map(kTextureDataTypes, type), pixels);
}

// Desktop OpenGL takes RGBA and alpha bytes as decoded (see the header).
void RAL::ConvertPixels(int, int, int, int, void*) {}

// ---- Capabilities ---------------------------------------------------------

u32 RAL::MaxTextureWidth() { return max_texture_width; }
// These return the cached limits, which start at 2048 each.
u32 RAL::MaxTextureHeight() { return max_texture_height; }

namespace {

// Defines a 258 x 258 image without data on a fresh texture with wrap mode
// `wrap`; true when OpenGL accepts it.
bool ProbeNPOTUpload(GLint wrap) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Pending errors are drained first so the check after the upload only sees that upload's
    // error.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    // 258 is not a power of two; a null data pointer only defines storage, so no pixels are needed
    // for the test.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 258, 258, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const bool ok = gl.GetError() == GL_NO_ERROR;
    // The probe binds behind the cache's back: rebind what the cache believes.
    gl.BindTexture(GL_TEXTURE_2D, RAL::current_texture_id);
    gl.DeleteTextures(1, &id);
    return ok;
}

bool HasExtension(const char* extensions, const char* name) {
    char with_space[96];
    // A name is found when followed by a space or preceded by one.
    std::snprintf(with_space, sizeof(with_space), "%s ", name);
    if (std::strstr(extensions, with_space))
        return true;
    std::snprintf(with_space, sizeof(with_space), " %s", name);
    return std::strstr(extensions, with_space) != nullptr;
}

}  // namespace

bool RAL::SupportsNPOTTextures() {
    // The cached answer is reused once determined.
    if (g_supports_non_pot_textures >= 0)
        return g_supports_non_pot_textures > 0;
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    if (extensions) {
        if (HasExtension(extensions, "GL_APPLE_texture_2D_limited_npot") ||
            HasExtension(extensions, "GL_ARB_texture_non_power_of_two"))
            g_supports_non_pot_textures = 1;
        else
            g_supports_non_pot_textures = ProbeNPOTUpload(GL_CLAMP_TO_EDGE) ? 1 : 0;
        // The force-POT window option overrides every detected result.
        if (IsOptionSet(WindowOption(Option_ForcePOT)))
            g_supports_non_pot_textures = 0;
        g_supports_non_square_mipmaps = 0;
    }
    // Repeat wrapping is probed separately because clamp support alone does not show that repeat
    // is accepted.
    g_supports_non_pot_repeat = ProbeNPOTUpload(GL_REPEAT) ? 1 : 0;
    return g_supports_non_pot_textures > 0;
}

bool RAL::SupportsNPOTRepeat() { return g_supports_non_pot_repeat > 0; }
bool RAL::SupportsNonSquareMipmaps() { return g_supports_non_square_mipmaps > 0; }
// Always false here, so callers must not rely on generating mipmaps for non-power-of-two textures.
bool RAL::SupportsNPOTMipmapGeneration() { return false; }

bool RAL::SupportsMipmapping() {
    // The option is read once on the first call; later changes of the option are not seen.
    static const bool supported = !IsOptionSet(WindowOption(Option_NoMipmapping));
    return supported;
}

bool RAL::SupportsUVFactors() { return true; }

// ---- Initial state --------------------------------------------------------

void RAL::InitialRALStates() {
    // 1. Software state to its start values.
    current_matrix_mode = Matrix_ModelView;
    // Every stack is emptied and every matrix marked for upload, so the new context gets all
    // three.
    for (int t = 0; t < Matrix_Count; ++t) {
        std::memcpy(matrix[t], kIdentity, sizeof(kIdentity));
        matrix_stack_count[t] = 0;
        matrix_changed[t] = true;
        matrix_is_identity[t] = true;
    }
    // Only the cache is set here; step 7 sends everything.
    Color4f(1, 1, 1, 1);
    current_blend_factors = 0;
    current_depth_mask = 1;
    ShadeModel(Shade_Smooth);
    enabled_render_flags = 0;
    enabled_draw_arrays = 0;
    std::memcpy(uv_factor_matrix, kIdentity, sizeof(kIdentity));
    uses_uv_factor = false;
    uv_factor_changed = true;
    clear_buffer_bit_mask = 0xFFFFFFFFu;
    // A new context has no texture bound and model-view selected.
    current_texture_id = 0;

    // 2. Only 2D texturing on.
    EnableRenderFlag(RenderFlag_Texture2D);

    // 3. The position array stays enabled for the whole run.
    for (VertexElementInfo& e : vertex_element_info)
        e.applied_pointer = nullptr;
    // The position array is switched on here.
    EnableArray(Array_Position);
    vertex_count_source = nullptr;

    // 4. Default blending, flat shading, no depth writes.
    BlendFunc(Blend_SrcAlpha, Blend_OneMinusSrcAlpha);
    // Replaces the smooth model set in step 1, so flat shading is what gets sent.
    ShadeModel(Shade_Flat);
    DepthMask(false);

    // 5. Fixed OpenGL state, sent directly.
    gl.MatrixMode(GL_MODELVIEW);
    // Fog values are sent straight to OpenGL because the cache does not track them.
    gl.Fogi(GL_FOG_MODE, GL_LINEAR);
    gl.Fogf(GL_FOG_DENSITY, fog_density);
    gl.Fogf(GL_FOG_START, fog_start);
    gl.Fogf(GL_FOG_END, fog_end);
    Hint(Hint_GenerateMipmap, HintValue_Nicest);
    Hint(Hint_Fog, HintValue_Fastest);
    Hint(Hint_LineSmooth, HintValue_Fastest);
    Hint(Hint_PerspectiveCorrection, HintValue_Fastest);
    Hint(Hint_PointSmooth, HintValue_Nicest);
    // Rows of uploaded pixels are read without padding, so widths that are not a multiple of 4
    // bytes work.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TexEnvMode(Env_Modulate);

    // 6. Start from a clean frame.
    ClearColor4f(0, 0, 0, 0);
    // The colour, depth and stencil buffers are cleared, each still filtered by
    // clear_buffer_bit_mask.
    Clear(Clear_Color | Clear_Depth | Clear_Stencil);
    TexEnvMode(Env_Modulate);

    // 7. Send all cached state.
    InvalidateAndApply();

    // 8. The application's own start state.
    if (application_states)
        application_states();
}

// Only the cache is reset here; the matrices and other cached wishes stay and are resent by
// InvalidateAndApply.
void RAL::WakeUpRAL() {
    // The recreated context has no texture bound and the identity texture
    // matrix; ids of the old context may be handed out again.
    current_texture_id = 0;
    uv_factor_changed = true;
    // Every cached state is sent, since the recreated context holds only OpenGL defaults.
    InvalidateAndApply();
}


void RAL::VSync(bool on) {
    const int wanted = on ? 1 : 0;
    // An unchanged setting is not sent again.
    if (vsync == wanted)
        return;
    vsync = wanted;
    ApplyVSync();
}

bool RAL::IsVSyncEnabled() { return vsync == 1; }

bool RAL::IsFullscreen() { return fullscreen == 1; }

int RAL::GetMousePointerMode() { return mouse_pointer_mode; }

// The hook runs at the end of every InitialRALStates, after all cached state has been sent; null
// means no hook.
void RAL::SetApplicationStates(void (*hook)()) { application_states = hook; }

}  // namespace KX
