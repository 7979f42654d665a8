/*
 * Shows a text in one font resource once per scale in kScales, stacked downward, with a red guide
 * line at the wrap width. Load joins the arguments after the font name into the text and activates
 * the font, keeping one reference that the destructor releases. Describe measures the text at
 * scale 1; Draw sets scale, position and colour on the shared font for each block. Both leave the
 * font at scale 1.
 */
#include "tools/viewer/font_view.h"

#include <cstdio>

#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"

namespace Viewer {

namespace {

// The scales the text is shown at, top to bottom.
const float kScales[] = {0.5f, 1.0f, 1.5f, 2.0f};

class FontView : public ViewerView {
public:
    // font is null when Load failed, so there is then nothing to release.
    ~FontView() override {
        if (font)
            font->Release();
    }

    bool Load(const std::vector<std::string>& args, const ViewerOptions& options, std::string& error) override {
        if (args.size() < 2) {
            error = "usage: font NAME TEXT";
            return false;
        }
        name = args[0];
        // Arguments after the name are joined with single spaces: "font ui Hello world" gives the
        // text "Hello world".
        for (size_t i = 1; i < args.size(); ++i)
            text += (i > 1 ? " " : "") + args[i];
        wrap = options.wrap;
        font = ActivateNamedResource<KX::Font>(name, "font", resource, error);
        return font != nullptr;
    }

    std::string Describe() const override {
        char line[256];
        std::string out;
        std::snprintf(line, sizeof line, "font      %s\nfile      %s\n", name.c_str(), resource->file_name.c_str());
        out += line;
        std::snprintf(line, sizeof line, "size      %u (line height %.1f), atlas %u x %u%s\n", font->size,
                      font->line_height, font->atlas_width, font->atlas_height,
                      font->HasColorAtlas() ? " RGBA" : " coverage");
        out += line;
        float width = 0.0f;
        // Scale is set first because the width measured below depends on it.
        font->scale = 1.0f;
        font->Text(text.c_str(), -1.0f, true, &width, -1.0f);
        std::snprintf(line, sizeof line, "text      \"%s\", %.1f pixels wide at scale 1\n", text.c_str(), width);
        out += line;
        if (wrap > 0.0f) {
            std::snprintf(line, sizeof line, "wrap      %.0f pixels\n", wrap);
            out += line;
        }
        return out;
    }

    void Draw(int width, int height, float) override {
        static const float background[4] = {0.08f, 0.10f, 0.16f, 1.0f};
        static const float guide[4] = {0.9f, 0.25f, 0.2f, 0.8f};
        static const float separator[4] = {1.0f, 1.0f, 1.0f, 0.15f};
        FillRect(0, 0, static_cast<float>(width), static_cast<float>(height), background);

        const float left = 20.0f;
        // --wrap when given, else the window minus a 20-pixel margin on each side: a 1024-pixel
        // window gives 984, and the guide is drawn one pixel wide at x = 1004.
        const float max_width = wrap > 0.0f ? wrap : static_cast<float>(width) - 2 * left;
        FillRect(left + max_width, 0, left + max_width + 1, static_cast<float>(height), guide);

        float y = 16.0f;
        for (float s : kScales) {
            // Scales that would start below the window are skipped.
            if (y >= height)
                break;
            font->scale = s;
            font->position.x = left;
            font->position.y = y;
            font->draw_color[0] = font->draw_color[1] = font->draw_color[2] = font->draw_color[3] = 255;
            KX::RAL::EnableRenderFlag(KX::RAL::RenderFlag_Texture2D);
            // The blend follows the font's premultiplied-alpha flag so glyph edges are not
            // darkened twice.
            if (font->premultiply)
                KX::RAL::BlendFunc(KX::RAL::Blend_One, KX::RAL::Blend_OneMinusSrcAlpha);
            else
                KX::RAL::BlendFunc(KX::RAL::Blend_SrcAlpha, KX::RAL::Blend_OneMinusSrcAlpha);
            KX::RAL::Color4f(1, 1, 1, 1);
            // y advances by the value Text returns plus 8 pixels, then 8 more after the one-pixel
            // separator.
            y += font->Text(text.c_str(), max_width, false, nullptr, -1.0f) + 8.0f;
            FillRect(0, y, static_cast<float>(width), y + 1, separator);
            y += 8.0f;
        }
        font->scale = 1.0f;
    }

private:
    std::string name;
    std::string text;
    float wrap = 0.0f;
    KX::Resource* resource = nullptr;
    KX::Font* font = nullptr;  // one reference held
};

}  // namespace

std::unique_ptr<ViewerView> CreateFontView() { return std::make_unique<FontView>(); }

}  // namespace Viewer
