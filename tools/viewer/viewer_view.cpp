/*
 * Holds the helpers every view shares: error text for resources that are unknown or do not load,
 * and 2D drawing through KX::RAL. All the drawing helpers come down to DrawStrip, which sends one
 * rectangle as a four-vertex triangle strip with only position and, optionally, texture-coordinate
 * arrays on. Each helper sets the colour and blend state it needs before drawing.
 */
#include "tools/viewer/viewer_view.h"

#include "engine/render/ral.h"

namespace Viewer {

using KX::RAL;

namespace {

// Sends one rectangle as a triangle strip; texture coordinates 0..1.
void DrawStrip(float x0, float y0, float x1, float y1, bool textured) {
    // The arrays must live until the draw call has read them; it reads them
    // before returning.
    const float positions[8] = {x0, y0, x0, y1, x1, y0, x1, y1};
    // Kept static because the texture coordinates are the same for every rectangle.
    static const float uvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    RAL::VertexPointer(2, RAL::Attrib_Float, 0, positions);
    // With the colour and normal arrays off, each rectangle takes the single colour set by
    // Color4fv.
    RAL::DisableArray(RAL::Array_Color);
    RAL::DisableArray(RAL::Array_Normal);
    if (textured) {
        RAL::TexCoordPointer(2, RAL::Attrib_Float, 0, uvs);
        RAL::EnableArray(RAL::Array_TexCoord);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    } else {
        RAL::DisableArray(RAL::Array_TexCoord);
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    }
    // The vertex order (x0,y0), (x0,y1), (x1,y0), (x1,y1) makes two triangles that cover the
    // rectangle.
    RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, 4);
}

}  // namespace

std::string MissingResourceText(const KX::Resources& registry, KX::u32 id, const std::string& name) {
    // A missing-list entry means res.xml names the resource but its file was not found.
    if (const KX::Resource* missing = registry.FindMissing(id))
        return "the file of \"" + name + "\" is missing: " + missing->file_name.c_str();
    return "no resource \"" + name + "\" in res.xml";
}

std::string LoadFailureText(const KX::Resource& resource, const std::string& name, const char* kind, bool loaded) {
    // A payload that exists but is not the wanted kind is reported first. After that comes the
    // registry's own load error, and finally just the file name.
    if (loaded)
        return "\"" + name + "\" is not a " + kind;
    if (!resource.load_error.IsEmpty())
        return "\"" + name + "\" does not load: " + resource.load_error.c_str();
    return "\"" + name + "\" does not load from " + resource.file_name.c_str();
}

void FillRect(float x0, float y0, float x1, float y1, const float* rgba) {
    RAL::Color4fv(rgba);
    // Blending is turned on only for partly transparent colours; an opaque fill turns it off.
    if (rgba[3] < 1.0f) {
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    } else {
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    }
    DrawStrip(x0, y0, x1, y1, false);
}

void DrawTexture(KX::Texture& texture, float x0, float y0, float x1, float y1, const float* rgba,
                 bool premultiplied) {
    RAL::Color4fv(rgba);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    // With premultiplied alpha the source colour is added as it is, not multiplied by its alpha
    // again.
    if (premultiplied)
        RAL::BlendFunc(RAL::Blend_One, RAL::Blend_OneMinusSrcAlpha);
    else
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    texture.Bind();
    DrawStrip(x0, y0, x1, y1, true);
}

void DrawCheckerboard(float x0, float y0, float x1, float y1, float cell) {
    static const float light[4] = {0.62f, 0.62f, 0.62f, 1.0f};
    static const float dark[4] = {0.42f, 0.42f, 0.42f, 1.0f};
    // The whole area is filled dark first and only the light cells are drawn over it; those are
    // the cells where row + column is odd. Cells at the right and bottom edges are clipped, so a
    // width of 40 with cell 16 gives columns at 0, 16 and 32, the last one 8 wide.
    FillRect(x0, y0, x1, y1, dark);
    int row = 0;
    for (float y = y0; y < y1; y += cell, ++row) {
        int column = 0;
        for (float x = x0; x < x1; x += cell, ++column) {
            if ((row + column) % 2 == 0)
                continue;
            FillRect(x, y, x + cell < x1 ? x + cell : x1, y + cell < y1 ? y + cell : y1, light);
        }
    }
}

void DrawFrame(float x0, float y0, float x1, float y1, const float* rgba) {
    // Four one-pixel bars just outside the rectangle; the top and bottom bars reach one pixel
    // further at each end to fill the corners.
    FillRect(x0 - 1, y0 - 1, x1 + 1, y0, rgba);
    FillRect(x0 - 1, y1, x1 + 1, y1 + 1, rgba);
    FillRect(x0 - 1, y0, x0, y1, rgba);
    FillRect(x1, y0, x1 + 1, y1, rgba);
}

const char* FilterName(int filter) {
    // Values other than the four listed give "?".
    switch (filter) {
    case RAL::Filter_Nearest:
        return "nearest";
    case RAL::Filter_Linear:
        return "bilinear";
    case RAL::Filter_LinearMipmapNearest:
        return "bilinear_mipmap";
    case RAL::Filter_LinearMipmapLinear:
        return "trilinear_mipmap";
    default:
        return "?";
    }
}

const char* WrapName(int wrap) {
    // Values other than the three listed give "?".
    switch (wrap) {
    case RAL::Wrap_ClampToEdge:
        return "clamp";
    case RAL::Wrap_Repeat:
        return "repeat";
    case RAL::Wrap_Clamp:
        return "clamp (border)";
    default:
        return "?";
    }
}

}  // namespace Viewer
