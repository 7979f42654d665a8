/*
 * Maps SDL joysticks and game controllers onto numbered ports, each an OS4Joystick_LowLevel that
 * folds the device's events into a bitmask of controls. OS4Joysticks::HandleEvent assigns ports on
 * device arrival and frees them on removal. It routes input events to the port whose instance id
 * matches, and that port updates its button, stick and hat bits. Once per frame Update reads the
 * packed state through ReadPort, queues one trigger record per held control to the client and
 * returns a navigation command. kControls gives each control its display name, its bit in the
 * state and its command.
 */
#include "platform/joysticks.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/os4_window_client.h"

using KX::u32;

namespace {

// One row of kControls. Every bit number is below kTypeShift, so control bits never overlap the
// port type in the upper bits.
struct ControlInfo {
    const char* name;
    unsigned bit;      // bit number in the port state
    unsigned command;  // special command
};

// Indexed by control - 1.
const ControlInfo kControls[OS4JoystickControl_Count] = {
    {"Up", 3, KX::SpecialCommand_Up},
    {"Down", 2, KX::SpecialCommand_Down},
    {"Left", 1, KX::SpecialCommand_Left},
    {"Right", 0, KX::SpecialCommand_Right},
    {"Btn. 1", 23, KX::SpecialCommand_Okay},
    {"Btn. 2", 22, KX::SpecialCommand_Okay},
    {"Btn. 3", 21, KX::SpecialCommand_Okay},
    {"Btn. 4", 20, KX::SpecialCommand_Okay},
    {"Btn. 5", 19, KX::SpecialCommand_Okay},
    {"Btn. 6", 18, KX::SpecialCommand_Okay},
    {"Play", 17, KX::SpecialCommand_Pause},
};

// A port state keeps control bits in the low 28 bits and the OS4PortType_* value in the top 4, as
// ReadPort packs them.
constexpr u32 kControlMask = 0x0FFFFFFFu;
constexpr int kTypeShift = 28;
// Stick deflection (of 32767) from which a stick counts as a direction.
constexpr int kStickThreshold = 16384;
// RefreshList creates this many ports. A device arriving when all are taken gets no port.
constexpr unsigned kPorts = 4;

u32 Bit(unsigned control) { return OS4JoystickControlBit(control); }

// Game-controller buttons and the control each one reports.
u32 ControllerButtonBit(int button) {
    // Unlisted buttons, such as Back or the stick presses, return 0. SetBits with mask 0 leaves
    // the state unchanged.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Bit(OS4JoystickControl_Up);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Bit(OS4JoystickControl_Down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Bit(OS4JoystickControl_Left);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Bit(OS4JoystickControl_Right);
        case SDL_CONTROLLER_BUTTON_A: return Bit(OS4JoystickControl_Button1);
        case SDL_CONTROLLER_BUTTON_B: return Bit(OS4JoystickControl_Button2);
        case SDL_CONTROLLER_BUTTON_X: return Bit(OS4JoystickControl_Button3);
        case SDL_CONTROLLER_BUTTON_Y: return Bit(OS4JoystickControl_Button4);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Bit(OS4JoystickControl_Button5);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Bit(OS4JoystickControl_Button6);
        case SDL_CONTROLLER_BUTTON_START: return Bit(OS4JoystickControl_Play);
        default: return 0;
    }
}

// Plain joystick buttons: 0..5 are Btn. 1..6, every further one is Play.
u32 JoystickButtonBit(int button) {
    // Example: button 2 is Btn. 3, while buttons 6, 7 and any above all report Play.
    if (button < 0)
        return 0;
    if (button < 6)
        return Bit(OS4JoystickControl_Button1 + static_cast<unsigned>(button));
    return Bit(OS4JoystickControl_Play);
}

// Direction bits of one axis value: `negative` below -threshold, `positive`
// above +threshold.
u32 AxisBits(int value, u32 negative, u32 positive) {
    // Example: -20000 gives `negative`. 10000 falls inside the dead zone and gives 0, which clears
    // that axis's pair of direction bits in the callers.
    if (value <= -kStickThreshold)
        return negative;
    if (value >= kStickThreshold)
        return positive;
    return 0;
}

// A diagonal sets two bits; for example, up-left sets both Up and Left.
u32 HatBits(int hat) {
    u32 bits = 0;
    if (hat & SDL_HAT_UP) bits |= Bit(OS4JoystickControl_Up);
    if (hat & SDL_HAT_DOWN) bits |= Bit(OS4JoystickControl_Down);
    if (hat & SDL_HAT_LEFT) bits |= Bit(OS4JoystickControl_Left);
    if (hat & SDL_HAT_RIGHT) bits |= Bit(OS4JoystickControl_Right);
    return bits;
}

// The bit pairs one axis owns. An axis event replaces only its own pair, so a direction held on
// the other axis survives.
const u32 kHorizontal = Bit(OS4JoystickControl_Left) | Bit(OS4JoystickControl_Right);
const u32 kVertical = Bit(OS4JoystickControl_Up) | Bit(OS4JoystickControl_Down);

}  // namespace

// Controls are 1-based. 0 or any number past the table yields 0, which callers can OR or test
// without a range check.
u32 OS4JoystickControlBit(unsigned control) {
    if (control < 1 || control > OS4JoystickControl_Count)
        return 0;
    return 1u << kControls[control - 1].bit;
}

const char* OS4JoystickControlName(unsigned control) {
    if (control < 1 || control > OS4JoystickControl_Count)
        return nullptr;
    return kControls[control - 1].name;
}

// 0 (SpecialCommand_None) for a control outside the table.
unsigned OS4JoystickControlCommand(unsigned control) {
    if (control < 1 || control > OS4JoystickControl_Count)
        return 0;
    return kControls[control - 1].command;
}

// ---- OS4Joystick_LowLevel --------------------------------------------------

OS4Joystick_LowLevel::OS4Joystick_LowLevel(unsigned port) : OS4Joystick(port) {}

// Releases any SDL device the port still holds.
OS4Joystick_LowLevel::~OS4Joystick_LowLevel() { Close(); }

unsigned OS4Joystick_LowLevel::Update(OS4WindowClient& client) {
    const u32 state = ReadPort();
    // A free port reads OS4PortType_None in the type field and reports nothing.
    const u32 port_type = state >> kTypeShift;
    if (port_type != OS4PortType_GameController && port_type != OS4PortType_Joystick)
        return 0;
    // With no control held there are no records and the command is 0.
    if ((state & kControlMask) == 0)
        return 0;
    const bool configuring = client.IsConfiguringTrigger();
    // Held controls are visited from 1 upward, each overwriting `command`, so the highest-numbered
    // held control wins. Play's Pause is kept even while configuring, because `command` is set
    // before Play is skipped.
    unsigned command = 0;
    for (unsigned control = 1; control <= OS4JoystickControl_Count; ++control) {
        if (!(state & Bit(control)))
            continue;
        const unsigned control_command = OS4JoystickControlCommand(control);
        command = control_command;
        // Same device words as SetJoystick: 0, port + 1, 0.
        KX::InputTriggerMappingInfo info;
        info.key = control;
        info.device[0] = 0;
        info.device[1] = port + 1;
        info.device[2] = 0;
        if (configuring) {
            // "Play" pauses the game; it cannot be bound.
            if (control_command == KX::SpecialCommand_Pause)
                continue;
            // Example: port 0 with Btn. 2 held gives "Joy 1 Btn. 2". Outside configuration the
            // text stays empty.
            std::snprintf(info.text, sizeof(info.text), "Joy %u %s", port + 1, OS4JoystickControlName(control));
        }
        client.QueueTriggerInput(info);
    }
    return command;
}

u32 OS4Joystick_LowLevel::ReadPort() const {
    // Buttons, sticks and hat are ORed, so a direction held on both pad and stick counts once. The
    // mask keeps stray bits out of the type field.
    return (type << kTypeShift) | ((button_bits | axis_bits | hat_bits) & kControlMask);
}

// Takes a state in ReadPort's packed form. All control bits become button bits, and stick and hat
// bits are cleared.
void OS4Joystick_LowLevel::SetPortState(u32 state) {
    type = state >> kTypeShift;
    button_bits = state & kControlMask;
    axis_bits = 0;
    hat_bits = 0;
}

bool OS4Joystick_LowLevel::Open(int device_index) {
    // Closing first keeps a port from holding two devices, and a failed open leaves the port free.
    Close();
    // Devices SDL knows as game controllers go through the controller API with its named buttons
    // and axes; everything else uses raw joystick numbering.
    if (SDL_IsGameController(device_index)) {
        SDL_GameController* pad = SDL_GameControllerOpen(device_index);
        if (!pad)
            return false;
        controller = pad;
        // Joystick and controller events both carry this instance id, so PortOfInstance finds the
        // port for either family.
        instance_id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        type = OS4PortType_GameController;
        return true;
    }
    SDL_Joystick* stick = SDL_JoystickOpen(device_index);
    if (!stick)
        return false;
    joystick = stick;
    instance_id = SDL_JoystickInstanceID(stick);
    type = OS4PortType_Joystick;
    return true;
}

void OS4Joystick_LowLevel::Close() {
    if (controller)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller));
    if (joystick)
        SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick));
    controller = nullptr;
    joystick = nullptr;
    // -1 means no device; PortOfInstance ignores negative ids.
    instance_id = -1;
    injected = false;
    type = OS4PortType_None;
    button_bits = axis_bits = hat_bits = 0;
}

bool OS4Joystick_LowLevel::IsFree() const { return !controller && !joystick && !injected; }

// Only a free port can be injected. It then takes controller events without any SDL device and
// stays busy until Close.
void OS4Joystick_LowLevel::InjectController() {
    if (!IsFree())
        return;
    injected = true;
    type = OS4PortType_GameController;
}

void OS4Joystick_LowLevel::HandleEvent(const SDL_Event& event) {
    // A port follows only the event family that matches its type. A game controller, which SDL
    // also reports through joystick events, is therefore not counted twice.
    const bool as_controller = type == OS4PortType_GameController;
    switch (event.type) {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!as_controller)
                return;
            SetBits(button_bits, ControllerButtonBit(event.cbutton.button),
                    event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!as_controller)
                return;
            // Only the left stick gives directions; the right stick and the triggers are ignored.
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                axis_bits = (axis_bits & ~kHorizontal) |
                            AxisBits(event.caxis.value, Bit(OS4JoystickControl_Left), Bit(OS4JoystickControl_Right));
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                axis_bits = (axis_bits & ~kVertical) |
                            AxisBits(event.caxis.value, Bit(OS4JoystickControl_Up), Bit(OS4JoystickControl_Down));
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (as_controller)
                return;
            SetJoystickButton(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_JOYAXISMOTION:
            if (as_controller)
                return;
            // Axis 0 is read as horizontal and axis 1 as vertical; higher axes are ignored.
            if (event.jaxis.axis == 0)
                axis_bits = (axis_bits & ~kHorizontal) |
                            AxisBits(event.jaxis.value, Bit(OS4JoystickControl_Left), Bit(OS4JoystickControl_Right));
            else if (event.jaxis.axis == 1)
                axis_bits = (axis_bits & ~kVertical) |
                            AxisBits(event.jaxis.value, Bit(OS4JoystickControl_Up), Bit(OS4JoystickControl_Down));
            break;
        case SDL_JOYHATMOTION:
            // Only hat 0 is read. Its whole value replaces hat_bits, so centring clears all four
            // directions.
            if (as_controller || event.jhat.hat != 0)
                return;
            hat_bits = HatBits(event.jhat.value);
            break;
        default:
            break;
    }
}

void OS4Joystick_LowLevel::SetBits(u32& bits, u32 mask, bool on) {
    if (on)
        bits |= mask;
    else
        bits &= ~mask;
}

void OS4Joystick_LowLevel::SetJoystickButton(int button, bool down) {
    // Button numbers outside 0..63 do not fit the 64-bit mask and are ignored.
    if (button < 0 || button >= 64)
        return;
    const KX::u64 mask = KX::u64(1) << button;
    if (down)
        joystick_buttons |= mask;
    else
        joystick_buttons &= ~mask;
    // Several buttons report Play; it is held while any of them is.
    button_bits = 0;
    for (int b = 0; b < 64; ++b)
        if (joystick_buttons & (KX::u64(1) << b))
            button_bits |= JoystickButtonBit(b);
}

// ---- OS4Joysticks -------------------------------------------------------

void OS4Joysticks::RefreshList() {
    // The ports are recreated before the subsystem check, so they exist even without joystick
    // support. Each device present is then opened into the first free port, in device-index order.
    Clear();
    for (unsigned port = 0; port < kPorts; ++port)
        Add(new OS4Joystick_LowLevel(port));
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return;
    const int devices = SDL_NumJoysticks();
    for (int index = 0; index < devices; ++index)
        OpenDevice(index);
}

OS4Joystick_LowLevel* OS4Joysticks::Port(unsigned port) const {
    if (port >= count)
        return nullptr;
    return static_cast<OS4Joystick_LowLevel*>(buffer[port]);
}

OS4Joystick_LowLevel* OS4Joysticks::PortOfInstance(int instance_id) const {
    for (unsigned port = 0; port < count; ++port) {
        OS4Joystick_LowLevel* joy = Port(port);
        // The >= 0 test keeps an id of -1 from matching the free ports, which also carry -1.
        if (joy->InstanceId() >= 0 && joy->InstanceId() == instance_id)
            return joy;
    }
    return nullptr;
}

void OS4Joysticks::OpenDevice(int device_index) {
    // SDL reports the devices present at start as arrivals too: a device
    // already open keeps its port.
    if (PortOfInstance(SDL_JoystickGetDeviceInstanceID(device_index)))
        return;
    // Stops at the first free port whether or not Open succeeds. When every port is taken, the
    // device stays unopened and its events find no port.
    for (unsigned port = 0; port < count; ++port) {
        OS4Joystick_LowLevel* joy = Port(port);
        if (joy->IsFree()) {
            joy->Open(device_index);
            return;
        }
    }
}

bool OS4Joysticks::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // On arrival `which` is a device index, but on removal it is an instance id, hence the
            // different lookups.
            OpenDevice(event.jdevice.which);
            return true;
        case SDL_JOYDEVICEREMOVED:
            if (OS4Joystick_LowLevel* joy = PortOfInstance(event.jdevice.which))
                joy->Close();
            return true;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
            // Arrival and removal are handled through the joystick events,
            // which SDL sends for every device.
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: {
            const int which = event.type == SDL_CONTROLLERAXISMOTION ? event.caxis.which : event.cbutton.which;
            OS4Joystick_LowLevel* joy = PortOfInstance(which);
            // A controller event from an instance that has no port, with an id below the port
            // count, claims the port of that number by injection. An injected port keeps instance
            // id -1, so later events reach it through IsInjected. If that port holds a real
            // device, the event is dropped.
            if (!joy && which >= 0 && static_cast<unsigned>(which) < count) {
                OS4Joystick_LowLevel* port = Port(static_cast<unsigned>(which));
                port->InjectController();
                if (port->IsInjected())
                    joy = port;
            }
            if (joy)
                joy->HandleEvent(event);
            return true;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_JOYAXISMOTION:
        case SDL_JOYHATMOTION: {
            const int which = event.type == SDL_JOYAXISMOTION   ? event.jaxis.which
                              : event.type == SDL_JOYHATMOTION ? event.jhat.which
                                                               : event.jbutton.which;
            if (OS4Joystick_LowLevel* joy = PortOfInstance(which))
                joy->HandleEvent(event);
            return true;
        }
        // These kinds carry no mapped control; they are reported as handled and otherwise ignored.
        case SDL_JOYBALLMOTION:
        case SDL_JOYBATTERYUPDATED:
        case SDL_CONTROLLERTOUCHPADDOWN:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERTOUCHPADUP:
        case SDL_CONTROLLERSENSORUPDATE:
            return true;
        default:
            // False only for events outside the joystick and controller families.
            return false;
    }
}

// Describes a virtual device typed as a game controller, with every standard controller axis and
// button. It returns what SDL_JoystickAttachVirtualEx returns: the new device index, or -1 on
// failure.
int AttachVirtualGamePad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Each mask sets one bit per axis or button; for example, 6 axes give 0x3F.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}
