// The content viewer's views: one thing shown in the window.
//
// A view is made by the command table (view_commands.h) from the command
// line, loads what it shows from the resource registry, describes it once on
// standard output and then draws it every frame. Drawing goes through KX::RAL
// with a 2D projection in window pixels, origin top-left, y down.
//
// Ownership: the program owns the one view; a view holds a reference on every
// payload it shows and gives it back in its destructor, which runs before the
// registry and the OpenGL context are torn down.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace Viewer {

// Settings from the command line that every view may use.
struct ViewerOptions {
    std::string res_dir;     // resource folder in use (ends in "/")
    float wrap = 0.0f;       // wrap width in pixels for text; <= 0: the view's default
    int window_width = 1024;
    int window_height = 768;
    std::string wav;         // audio commands: write what plays to this WAVE file
    float time = -1.0f;      // seconds: the moment shown (particles) or played for (audio); < 0 unset
    float scale = 1.0f;      // particles: window pixels per effect unit
};

class ViewerView {
public:
    virtual ~ViewerView() = default;

    // Loads what the view shows. `args` are the command's words after its
    // name. On failure returns false with a one-line reason in `error`.
    virtual bool Load(const std::vector<std::string>& args, const ViewerOptions& options,
                      std::string& error) = 0;
    // Several lines describing what is shown (sizes, parameters).
    virtual std::string Describe() const = 0;
    // Draws one frame into a window of `width` x `height` pixels; the 2D
    // projection is set and the colour buffer cleared. `seconds` since start.
    virtual void Draw(int width, int height, float seconds) = 0;
};

// Why resource `name` (identifier `id`) is not in the registry: its res.xml
// item names a file that is missing (with the path looked for), or there is
// no such item.
std::string MissingResourceText(const KX::Resources& registry, KX::u32 id, const std::string& name);
// Why `resource` did not give a `kind` payload: its payload is of another
// kind (`loaded` true), or it did not load (with the reason the registry
// kept).
std::string LoadFailureText(const KX::Resource& resource, const std::string& name, const char* kind, bool loaded);

// Finds the res.xml resource `name`, activates it as a T and takes a
// reference on the payload, which the caller releases. `resource` receives the
// registry entry (it lives as long as the registry). Returns null with a
// one-line reason in `error` when the name is unknown or the entry is not a
// T that loads; `kind` names T in that reason ("texture", "font").
template <typename T>
T* ActivateNamedResource(const std::string& name, const char* kind, KX::Resource*& resource,
                         std::string& error) {
    KX::Resources* registry = KX::Resources::Access();
    const KX::u32 id = KX::GenerateHashFromString(name.c_str());
    resource = registry->Find(id);
    if (!resource) {
        error = MissingResourceText(*registry, id, name);
        return nullptr;
    }
    T* payload = registry->ActivateAs<T>(id);
    if (!payload) {
        error = LoadFailureText(*resource, name, kind, resource->GetPayload() != nullptr);
        return nullptr;
    }
    payload->AddRef();
    return payload;
}

// ---- Drawing helpers (2D, window pixels, y down).

// A solid rectangle of colour `rgba` (4 floats 0..1), untextured.
void FillRect(float x0, float y0, float x1, float y1, const float* rgba);
// A rectangle textured with `texture` (coordinates 0..1), tinted by `rgba`.
// `premultiplied` selects the blend for premultiplied alpha.
void DrawTexture(KX::Texture& texture, float x0, float y0, float x1, float y1, const float* rgba,
                 bool premultiplied);
// Light and dark grey squares of `cell` pixels over the rectangle, so that
// transparent parts of what is drawn over them show.
void DrawCheckerboard(float x0, float y0, float x1, float y1, float cell);
// A one-pixel outline of the rectangle.
void DrawFrame(float x0, float y0, float x1, float y1, const float* rgba);

// The name of a RAL::TextureFilter / RAL::TextureWrap value.
const char* FilterName(int filter);
const char* WrapName(int wrap);

}  // namespace Viewer
