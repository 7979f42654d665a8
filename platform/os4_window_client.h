// OS4WindowClient — what the platform window needs from the engine above it.
//
// The window layer sits below the application framework and the render
// layer: it links against neither. Everything it hands upwards (drawable size,
// window geometry, input records, the frame's special command), the creation
// of the OpenGL render state and the reading of a drawn frame (the platform
// makes no OpenGL call of its own) go through this interface, which the
// program entry implements over the game manager, its input and KX::RAL and
// passes to OS4Window::SetClient before Create. Tests implement it to observe
// the window.
//
// Every call comes from the main thread during an OS4Window operation; the
// window never stores what it is handed here beyond the call. Bringing up the
// render layer is every client's own job; everything else does nothing (or
// answers "no") unless the client overrides it, so a tool or a test only
// writes what it uses.
#pragma once

#include "platform/input_records.h"

class OS4Window;

class OS4WindowClient {
public:
    virtual ~OS4WindowClient() = default;

    // ---- Render layer.
    // Creates the OpenGL context on `window` and sets up the render state
    // (RAL::InitRAL). False when there is no context (or the user refused a
    // software renderer); the window then closes again.
    virtual bool InitRenderer(OS4Window& window) = 0;
    // Releases the render state and the context (RAL::DestroyRAL). Called by
    // every OS4Window::Destroy while a system window is open; must be
    // harmless without a context.
    virtual void DestroyRenderer() = 0;
    // Reads the drawn back buffer, `width` x `height` pixels, into `rgba` (4
    // bytes a pixel, bottom row first, as OpenGL stores it) before the frame
    // is presented (RAL::ReadBackBuffer). The window asks only while a context
    // is current. False when the client cannot read frames: the default.
    virtual bool ReadBackBuffer(int width, int height, KX::u8* rgba) {
        (void)width;
        (void)height;
        (void)rgba;
        return false;
    }

    // ---- Game manager.
    // New drawable size in pixels (GameManager::SetDisplay with the
    // application aspect ratio, factor 1.0 and `pixel_aspect`).
    virtual void SetDisplay(int width, int height, float pixel_aspect) {
        (void)width;
        (void)height;
        (void)pixel_aspect;
    }
    // The stored window rectangle (left, top, right, bottom in desktop pixels)
    // and maximized flag; false when none is stored (GameManager::RestoreWindowSize).
    virtual bool RestoreWindowSize(int rect[4], bool& maximized) {
        (void)rect;
        (void)maximized;
        return false;
    }
    // Stores the window rectangle and maximized flag (GameManager::StoreWindowSize).
    virtual void StoreWindowSize(const int rect[4], bool maximized) {
        (void)rect;
        (void)maximized;
    }
    // The window went to full screen (true) or back to a window (false).
    virtual void OnFullscreenChange(bool fullscreen) { (void)fullscreen; }
    // The window lost the input focus or was minimised (`active` false), or
    // has the focus again or was restored (true). Called only on a change;
    // the window starts active.
    virtual void OnActivityChange(bool active) { (void)active; }
    // The frame's navigation command (GameManager::SetSpecialCommand), once
    // per HandleEvents; 0 means none.
    virtual void SetSpecialCommand(KX::SpecialCommand command) { (void)command; }

    // ---- Input.
    virtual void QueueTouchInput(const KX::TouchInput& touch) { (void)touch; }
    virtual void QueueTriggerInput(const KX::InputTriggerMappingInfo& info) { (void)info; }
    // A trigger is waiting for a new binding (Input::IsConfiguring).
    virtual bool IsConfiguringTrigger() { return false; }
    // The text keyboard is active (KX::IsKeyboardActive).
    virtual bool IsKeyboardActive() { return false; }
    // Stores the frame's text character (KX::keyboard_char); 0 clears it.
    virtual void SetKeyboardChar(char c) { (void)c; }
};
