// A window client that records what the window reports, for the window tests.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

#include "platform/gl_binding.h"
#include "platform/os4_window_client.h"

namespace KXTest {

// A copy of one QueueTriggerInput call: the key, the three device words and the text. It stays
// valid after the InputTriggerMappingInfo it came from is gone.
struct RecordedKey {
    unsigned key;
    unsigned device[3];
    std::string text;
};

// Each override counts its calls, keeps its argument in a public field, or answers from a public
// setting. A test sets the settings before opening a window and reads the records afterwards.
class FakeWindowClient : public OS4WindowClient {
public:
    // Destroying the fake always runs DestroyRenderer, so destroy_calls also goes up here and any
    // context still held is released.
    ~FakeWindowClient() override { DestroyRenderer(); }

    // Creates a real OpenGL context when `with_context` (tests under a display).
    bool InitRenderer(OS4Window& window) override {
        ++init_calls;
        // Without a context the fake only reports renderer_ok, so a test can make renderer setup
        // fail without OpenGL.
        if (!with_context)
            return renderer_ok;
        context = KX::GLBinding::CreateContext(&window);
        // On failure the context is destroyed and the field is cleared, so later calls to
        // ReadBackBuffer and DestroyRenderer find no context.
        if (!context || !KX::GLBinding::MakeCurrent(&window, context)) {
            KX::GLBinding::DestroyContext(context);
            context = nullptr;
            return false;
        }
        return true;
    }
    void DestroyRenderer() override {
        ++destroy_calls;
        // The context is released as current before it is destroyed.
        KX::GLBinding::ReleaseCurrent();
        KX::GLBinding::DestroyContext(context);
        context = nullptr;
    }
    // The window tests have no render layer: the fake reads the frame as the
    // render layer does, straight from OpenGL.
    bool ReadBackBuffer(int width, int height, KX::u8* rgba) override {
        ++read_calls;
        // Returns false and leaves rgba untouched when there is no context or reads_frames is off.
        if (!context || !reads_frames)
            return false;
        // Alignment 1 packs the rows tightly. A 320-pixel row fills exactly 1280 bytes, and the
        // whole frame fills width*height*4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return true;
    }
    void SetDisplay(int width, int height, float pixel_aspect) override {
        display_width = width;
        display_height = height;
        display_pixel_aspect = pixel_aspect;
        ++display_calls;
    }
    bool RestoreWindowSize(int rect[4], bool& maximized) override {
        // Answers false until a rectangle is stored, either by StoreWindowSize or by a test that
        // sets has_stored_rect and stored_rect directly.
        if (!has_stored_rect)
            return false;
        for (int i = 0; i < 4; ++i)
            rect[i] = stored_rect[i];
        maximized = stored_maximized;
        return true;
    }
    void StoreWindowSize(const int rect[4], bool maximized) override {
        for (int i = 0; i < 4; ++i)
            stored_rect[i] = rect[i];
        stored_maximized = maximized;
        // Setting this flag lets a later RestoreWindowSize hand the same geometry back.
        has_stored_rect = true;
        ++store_calls;
    }
    void OnFullscreenChange(bool fullscreen) override { fullscreen_changes.push_back(fullscreen); }
    void OnActivityChange(bool active) override { activity_changes.push_back(active); }
    void SetSpecialCommand(KX::SpecialCommand command) override { commands.push_back(command); }
    void QueueTouchInput(const KX::TouchInput& touch) override { touches.push_back(touch); }
    void QueueTriggerInput(const KX::InputTriggerMappingInfo& info) override {
        // The three device words are copied one by one into the record's own array.
        keys.push_back({info.key, {info.device[0], info.device[1], info.device[2]}, info.text});
    }
    bool IsConfiguringTrigger() override { return configuring; }
    bool IsKeyboardActive() override { return keyboard_active; }
    void SetKeyboardChar(char c) override { keyboard_char = c; }

    // Forgets the records of earlier frames.
    void ClearRecords() {
        // Only the per-frame input lists are cleared. The fullscreen and activity records and the
        // call counters keep adding up.
        keys.clear();
        touches.clear();
        commands.clear();
    }

    // Settings of the fake.
    bool with_context = false;
    bool renderer_ok = true;
    bool configuring = false;
    bool keyboard_active = false;
    bool reads_frames = true;               // false: answers ReadBackBuffer as the default does
    // Records.
    KX::GLBinding::Context context = nullptr;
    // Counters for InitRenderer, DestroyRenderer and ReadBackBuffer, which tests compare with the
    // number of calls they expect.
    int init_calls = 0, destroy_calls = 0, read_calls = 0;
    int display_width = 0, display_height = 0, display_calls = 0;
    float display_pixel_aspect = 0.0f;
    bool has_stored_rect = false;
    int stored_rect[4] = {};
    bool stored_maximized = false;
    int store_calls = 0;
    std::vector<bool> fullscreen_changes;
    std::vector<bool> activity_changes;
    std::vector<KX::SpecialCommand> commands;
    std::vector<KX::TouchInput> touches;
    std::vector<RecordedKey> keys;
    char keyboard_char = 0;
};

}  // namespace KXTest
