// Game pads: up to four, on ports 0..3, each read as a port state.
//
// A port state is a 32-bit value: the top four bits give the device type
// (0 none, 1 game controller, 3 joystick; other types are ignored) and the
// lower 28 bits the eleven controls (bit numbers below). SDL devices feed the
// state through their events: a device with a game-controller mapping is
// opened as SDL_GameController and reports the d-pad and left stick as
// directions, A/B/X/Y and the two shoulder buttons as Btn. 1..6 and Start as
// Play; one without a mapping is opened as SDL_Joystick and reports its hats
// and first two axes as directions, buttons 0..5 as Btn. 1..6 and any further
// button as Play. Devices are hot-plugged: an arriving device takes the lowest
// free port, a leaving one frees it.
//
// Controller events whose instance id matches no open device address port
// `which` (0..3) directly when that port is free, as a game controller; this
// lets scripted runs inject pad input as ordinary SDL events without a device.
//
// Ownership: OS4Joysticks owns its four OS4Joystick objects (DeletePolicy_Delete),
// each OS4Joystick_LowLevel owns its open SDL device. Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/types.h"

class OS4WindowClient;
union SDL_Event;

// The eleven controls, in table order (control index 1..11).
enum OS4JoystickControl {
    OS4JoystickControl_Up = 1,
    OS4JoystickControl_Down,
    OS4JoystickControl_Left,
    OS4JoystickControl_Right,
    OS4JoystickControl_Button1,
    OS4JoystickControl_Button2,
    OS4JoystickControl_Button3,
    OS4JoystickControl_Button4,
    OS4JoystickControl_Button5,
    OS4JoystickControl_Button6,
    OS4JoystickControl_Play,
    OS4JoystickControl_Count = 11
};

// Device types in the top four bits of a port state.
enum : KX::u32 {
    OS4PortType_None = 0,
    OS4PortType_GameController = 1,
    OS4PortType_Joystick = 3,
};

// The port-state bit of control `control` (1..11); 0 for other values.
KX::u32 OS4JoystickControlBit(unsigned control);
// Name of control `control` (1..11): "Up", ..., "Btn. 1", ..., "Play"; null
// for other values. Static storage.
const char* OS4JoystickControlName(unsigned control);
// Special command of control `control` (1..11); 0 for other values.
unsigned OS4JoystickControlCommand(unsigned control);

// Attaches a virtual game pad named `name` with every axis and button of a
// game controller (scripted runs and tests drive it); returns its device
// index, or -1 with SDL's reason in SDL_GetError. Needs the joystick
// subsystem.
int AttachVirtualGamePad(const char* name);

class OS4Joystick {
public:
    explicit OS4Joystick(unsigned port) : port(port) {}
    virtual ~OS4Joystick() = default;
    // Reports the held controls of this port to `client` (one trigger record
    // per held control, every frame) and returns the special command of the
    // last held control in table order (0 when none is held).
    virtual unsigned Update(OS4WindowClient& client) = 0;

    unsigned port;  // 0..3
};

class OS4Joystick_LowLevel : public OS4Joystick {
public:
    explicit OS4Joystick_LowLevel(unsigned port);
    ~OS4Joystick_LowLevel() override;
    OS4Joystick_LowLevel(const OS4Joystick_LowLevel&) = delete;
    OS4Joystick_LowLevel& operator=(const OS4Joystick_LowLevel&) = delete;

    // For each held control in table order: the command becomes the control's
    // command; when `client` is not configuring a trigger, a record {key =
    // control index, device = 0, port + 1, 0} is queued; while configuring, the
    // record carries the text "Joy %u %s" (port + 1, control name) and "Play"
    // is not queued (it cannot be bound). Nothing is reported for a port whose
    // type is neither game controller nor joystick.
    unsigned Update(OS4WindowClient& client) override;

    // The port state: type in bits 28..31, control bits below.
    KX::u32 ReadPort() const;
    // Replaces the port state (the event handling, and tests).
    void SetPortState(KX::u32 state);

    // Opens SDL device `device_index` on this port. False when it cannot be
    // opened; the port then stays free.
    bool Open(int device_index);
    // Closes the device; the port becomes free (state 0).
    void Close();
    // SDL instance id of the open device, or -1.
    int InstanceId() const { return instance_id; }
    // No device is open and no events are injected.
    bool IsFree() const;
    // The port is fed by injected events (InjectController).
    bool IsInjected() const { return injected; }

    // Makes a free port a game controller fed only by events (no device);
    // nothing when the port is in use.
    void InjectController();

    // Applies one SDL joystick or controller event addressed to this port.
    // Controller events only act on a game-controller port, joystick events
    // only on a joystick port (SDL sends both for a game controller).
    void HandleEvent(const SDL_Event& event);

private:
    static void SetBits(KX::u32& bits, KX::u32 mask, bool on);
    void SetJoystickButton(int button, bool down);

    void* controller = nullptr;  // SDL_GameController*, when opened as one
    void* joystick = nullptr;    // SDL_Joystick*, when opened without a mapping
    int instance_id = -1;
    bool injected = false;       // the port is fed by events without a device
    KX::u32 type = OS4PortType_None;
    KX::u32 button_bits = 0;     // buttons and d-pad
    KX::u32 axis_bits = 0;       // directions from the stick / axes
    KX::u32 hat_bits = 0;        // directions from the hat
    KX::u64 joystick_buttons = 0;  // held buttons of a plain joystick, by number
};

class OS4Joysticks : public KX::Array<OS4Joystick*, KX::DeletePolicy_Delete> {
public:
    OS4Joysticks() = default;
    // Deletes the list and creates four OS4Joystick_LowLevel for ports 0..3,
    // then opens the devices already attached (at most four).
    void RefreshList();
    // Handles device arrival and removal and routes button, axis and hat
    // events to their port. True when `event` was a joystick or controller
    // event (consumed), false for any other event.
    bool HandleEvent(const SDL_Event& event);
    // The port object of `port`, or null (before RefreshList or port > 3).
    OS4Joystick_LowLevel* Port(unsigned port) const;
    // The port whose open device has SDL instance id `instance_id`, or null.
    OS4Joystick_LowLevel* PortOfInstance(int instance_id) const;

private:
    // Opens SDL device `device_index` on the lowest free port, unless it is
    // already open or every port is taken.
    void OpenDevice(int device_index);
};
