// libFuzzer harness for the layout reader and the layout at run time.
//
// The input is read as a layout file (LayoutFromXML::LoadFromString, with the
// preprocessor), then stepped through a few frames with a pointer that
// presses, drags and releases and with every navigation command, and drawn
// into a recording OpenGL table after each step. AddressSanitizer catches any
// access outside a buffer; a frame that never returns shows as a timeout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/input.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "tests/support/recording_gl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KX::test::RecordingGL* gl_fake = new KX::test::RecordingGL;
    gl_fake->Reset();
    KX::RAL::InitialRALStates();
    KX::viewport[0] = KX::viewport[1] = 0;
    KX::viewport[2] = 480;
    KX::viewport[3] = 320;
    KX::screen_width = 480;
    KX::screen_height = 320;

    const std::string text(reinterpret_cast<const char*>(data), size);
    KX::Layout layout;
    KX::LayoutFromXML reader;
    reader.LoadFromString(&layout, text.c_str(), true);
    KX::Input input(nullptr);
    static const KX::SpecialCommand kCommands[] = {
        KX::SpecialCommand_Okay, KX::SpecialCommand_Right, KX::SpecialCommand_Down,
        KX::SpecialCommand_Cancel, KX::SpecialCommand_Up, KX::SpecialCommand_Left, KX::SpecialCommand_Pause};
    for (int frame = 0; frame < 7; ++frame) {
        input.Update(1.0f / 60.0f);
        KX::TouchInput touch;
        touch.x = 40.0f * frame;
        touch.y = 30.0f * frame;
        touch.phase = frame < 3 ? KX::TouchPhase_Pressed + (frame > 0) : KX::TouchPhase_Released;
        touch.id = 1;
        input.QueueTouchInput(touch);
        input.SetSpecialCommand(kCommands[frame]);
        layout.Update(frame == 0 ? 0.0f : 0.3f, &input);
        layout.Render();
        input.EndFrame();
        gl_fake->Reset();
    }
    return 0;
}
