// KX::GameWindowClient — connects the platform window to the engine.
//
// The window layer reports sizes, geometry, input records and the frame's
// navigation command through OS4WindowClient and asks for the render state
// to be created on its window. This implementation forwards them to the game
// manager, its input and the render layer; the program entry creates one and
// hands it to OS4Window::SetClient before the window opens.
//
// Not owned by the window; it must outlive the window's use of it. Main
// thread only.
#pragma once

#include <memory>

#include "engine/app/platform_render_window.h"
#include "platform/os4_window_client.h"

namespace KX {

class GameManager;

class GameWindowClient : public OS4WindowClient {
public:
    // `game_manager` must outlive this object.
    explicit GameWindowClient(GameManager& game_manager);

    bool InitRenderer(OS4Window& window) override;
    void DestroyRenderer() override;
    bool ReadBackBuffer(int width, int height, u8* rgba) override;
    void SetDisplay(int width, int height, float pixel_aspect) override;
    bool RestoreWindowSize(int rect[4], bool& maximized) override;
    void StoreWindowSize(const int rect[4], bool maximized) override;
    void OnFullscreenChange(bool fullscreen) override;
    void OnActivityChange(bool active) override;
    void SetSpecialCommand(SpecialCommand command) override;
    void QueueTouchInput(const TouchInput& touch) override;
    void QueueTriggerInput(const InputTriggerMappingInfo& info) override;
    bool IsConfiguringTrigger() override;
    bool IsKeyboardActive() override;
    void SetKeyboardChar(char c) override;

private:
    GameManager& manager;
    // The render layer's view of the window, while the renderer is up.
    std::unique_ptr<PlatformRenderWindow> render_window;
};

}  // namespace KX
