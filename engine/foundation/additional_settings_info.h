// KX::AdditionalSettingsInfo — a private group of settings stored as one
// value of the main store.
//
// A subsystem with values of its own (the game's persistent statistics)
// derives from this class, registers its keys in itself and implements
// SetGet. The whole group is kept under `group_name` in the owner store as
// the Base64 text of the scrambled and packed form (TextCrypt with
// compression) of an XML text built like "settings.dat" from the group's
// values. The owner saves and loads the group with its own file.
//
// The group is itself a Settings store without registrations, listener or
// file: Load and Save do nothing. Main thread only.
#pragma once

#include "engine/foundation/settings.h"
#include "engine/foundation/tstring.h"

namespace KX {

class AdditionalSettingsInfo : public Settings {
public:
    // Registers `group_name` (which must outlive the group; usually a string
    // literal) in `owner` with an empty default. `owner` must outlive the
    // group.
    AdditionalSettingsInfo(const char* group_name, Settings& owner);

    // A group has no file of its own.
    void Load() override {}
    void Save() override {}

    // store true: copy the subclass's fields into the group's values (with
    // Set on registered keys); false: copy the values back into the fields.
    virtual void SetGet(bool store) = 0;

    // Reads the group from the owner: SetFromString of the owner's value for
    // `group_name`, then SetGet(false) (also when nothing could be read, so
    // the fields then hold the group's current values).
    virtual void FromSettings();
    // Writes the group into the owner: SetGet(true), GetAsString, then Set on
    // the owner under `group_name`.
    virtual void ToSettings();

    // out = the group's stored form (Base64 of the scrambled, packed XML).
    void GetAsString(TString& out);
    // Reads a stored form into the group's values, with the element handling
    // of the file (unknown keys are appended). Nothing happens for an empty
    // text or one that fails the scrambling checksum.
    void SetFromString(const TString& text);

    Settings& owner;
    const char* group_name;
};

}  // namespace KX
