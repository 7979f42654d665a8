/*
 * Forwards each OS4WindowClient callback to the game manager, its input or the RAL render layer,
 * converting between the window's plain int arrays and the engine's Vector4D. It owns the
 * PlatformRenderWindow the renderer draws through, from InitRenderer until DestroyRenderer. Typed
 * characters go to the process-wide keyboard_char, which GetKeyboardState reads and clears.
 */
#include "engine/app/game_window_client.h"

#include "engine/app/game_manager.h"
#include "engine/render/ral.h"

namespace KX {

GameWindowClient::GameWindowClient(GameManager& game_manager) : manager(game_manager) {}

bool GameWindowClient::InitRenderer(OS4Window& window) {
    // The old view stays until RAL has released its context through it.
    auto fresh = std::make_unique<PlatformRenderWindow>(window);
    const bool ok = RAL::InitRAL(fresh.get()) != nullptr;
    // The new view is kept even when InitRAL fails.
    render_window = std::move(fresh);
    return ok;
}

void GameWindowClient::DestroyRenderer() {
    // RAL is torn down before its view of the window is released.
    RAL::DestroyRAL();
    render_window.reset();
}

bool GameWindowClient::ReadBackBuffer(int width, int height, u8* rgba) {
    return RAL::ReadBackBuffer(width, height, rgba);
}

void GameWindowClient::SetDisplay(int width, int height, float pixel_aspect) {
    // The display factor is fixed at 1.0, and the aspect comes from application_aspect_ratio
    // rather than from the window.
    manager.SetDisplay(width, height, application_aspect_ratio, 1.0f, pixel_aspect);
}

bool GameWindowClient::RestoreWindowSize(int rect[4], bool& maximized) {
    Vector4D<int> r;
    // On false, `rect` and the stored size are left untouched; x, y, z and w map to rect[0] to
    // rect[3].
    if (!manager.RestoreWindowSize(r, maximized))
        return false;
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.z;
    rect[3] = r.w;
    return true;
}

void GameWindowClient::StoreWindowSize(const int rect[4], bool maximized) {
    Vector4D<int> r;
    r.x = rect[0];
    r.y = rect[1];
    r.z = rect[2];
    r.w = rect[3];
    manager.StoreWindowSize(r, maximized);
}

void GameWindowClient::OnFullscreenChange(bool fullscreen) { manager.OnFullscreenChange(fullscreen); }

void GameWindowClient::OnActivityChange(bool active) { manager.OnActivityChange(active); }

void GameWindowClient::SetSpecialCommand(SpecialCommand command) { manager.SetSpecialCommand(command); }

void GameWindowClient::QueueTouchInput(const TouchInput& touch) { manager.input.QueueTouchInput(touch); }

void GameWindowClient::QueueTriggerInput(const InputTriggerMappingInfo& info) {
    manager.input.QueueTriggerInput(info);
}

bool GameWindowClient::IsConfiguringTrigger() { return manager.input.IsConfiguring(); }

bool GameWindowClient::IsKeyboardActive() { return KX::IsKeyboardActive(); }

void GameWindowClient::SetKeyboardChar(char c) { keyboard_char = c; }

}  // namespace KX
