/*
 * Shows a Texture2D resource by name. Load keeps a reference on the texture and its registry
 * entry. Describe prints the texture's sizes and sampling settings and the entry's parameters,
 * matching each parameter hash back to a known name where it can. Draw lays a checkerboard over
 * the window and draws the texture centred on it, scaled down only when it would not fit, with an
 * outline.
 */
#include "tools/viewer/texture_view.h"

#include <cstdio>

#include "engine/foundation/hash.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace Viewer {

namespace {

// Parameter names a texture understands, for printing the name of a hash.
const char* const kTextureParameterNames[] = {"filter", "repeat", "manipulator", "premultiply", "down_scale"};

// Hashes each known name in turn and compares it with `hash`; for an unknown hash it returns null,
// and Describe then prints the hash in hex.
const char* ParameterName(KX::u32 hash) {
    for (const char* name : kTextureParameterNames)
        if (KX::GenerateHashFromString(name) == hash)
            return name;
    return nullptr;
}

class TextureView : public ViewerView {
public:
    ~TextureView() override {
        if (texture)
            texture->Release();
    }

    // The options are not used; the texture alone decides what is shown.
    bool Load(const std::vector<std::string>& args, const ViewerOptions&, std::string& error) override {
        if (args.size() != 1) {
            error = "usage: texture NAME";
            return false;
        }
        name = args[0];
        // `resource` is set even when this fails, and the reference taken on success is released
        // by the destructor.
        texture = ActivateNamedResource<KX::Texture2D>(name, "texture", resource, error);
        return texture != nullptr;
    }

    // Reads `texture` and `resource`, so it needs a successful Load.
    std::string Describe() const override {
        char line[256];
        std::string out;
        std::snprintf(line, sizeof line, "texture   %s\nfile      %s\n", name.c_str(), resource->file_name.c_str());
        out += line;
        std::snprintf(line, sizeof line, "size      %u x %u (uploaded %u x %u)\n", texture->width, texture->height,
                      texture->uploaded_width, texture->uploaded_height);
        out += line;
        if (texture->uses_uv_factor) {
            std::snprintf(line, sizeof line, "padded    uv factor %.4f, %.4f\n", texture->uv_factor[0],
                          texture->uv_factor[1]);
            out += line;
        }
        std::snprintf(line, sizeof line, "filter    %s%s\nrepeat    %s\n", FilterName(texture->filter),
                      texture->mipmaps ? " (mipmaps)" : "", WrapName(texture->wrap));
        out += line;
        std::snprintf(line, sizeof line, "premultiply %s, upscale %d, down_scale %u\n",
                      texture->premultiply ? "yes" : "no", texture->upscale, texture->down_scale);
        out += line;
        for (const KX::ResourceParameter& p : resource->parameters) {
            // Entries with a zero name hash are skipped.
            if (p.name_hash == 0)
                continue;
            const char* pname = ParameterName(p.name_hash);
            if (pname)
                std::snprintf(line, sizeof line, "param     %s = \"%s\"\n", pname, p.value.c_str());
            else
                std::snprintf(line, sizeof line, "param     #%08X = \"%s\"\n", p.name_hash, p.value.c_str());
            out += line;
        }
        return out;
    }

    void Draw(int width, int height, float) override {
        DrawCheckerboard(0, 0, static_cast<float>(width), static_cast<float>(height), 16.0f);
        // At its own size, reduced to fit the window when larger.
        const float margin = 24.0f;
        float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
        // The scale is the smaller of the two axis ratios within a 24-pixel margin. A 2048 x 512
        // texture in a 1024 x 768 window gets 976 / 2048 = 0.477, so it is drawn at 976 x 244.
        const float fit_w = (width - 2 * margin) / w, fit_h = (height - 2 * margin) / h;
        float fit = fit_w < fit_h ? fit_w : fit_h;
        // A texture smaller than the window keeps its own size and is never enlarged.
        if (fit > 1.0f)
            fit = 1.0f;
        w *= fit;
        h *= fit;
        // Centred in the window on both axes.
        const float x0 = (width - w) * 0.5f, y0 = (height - h) * 0.5f;
        static const float white[4] = {1, 1, 1, 1};
        static const float outline[4] = {1.0f, 0.85f, 0.2f, 1.0f};
        // The texture's premultiply setting chooses the blend, so alpha is not applied twice.
        DrawTexture(*texture, x0, y0, x0 + w, y0 + h, white, texture->premultiply);
        // The one-pixel outline lies just outside the image, so it covers none of the texture's
        // pixels.
        DrawFrame(x0, y0, x0 + w, y0 + h, outline);
    }

private:
    std::string name;
    KX::Resource* resource = nullptr;
    KX::Texture2D* texture = nullptr;  // one reference held
};

}  // namespace

std::unique_ptr<ViewerView> CreateTextureView() { return std::make_unique<TextureView>(); }

}  // namespace Viewer
