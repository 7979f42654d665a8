// Every test program runs under the game's identity, as the game does (with
// the version "0.0-test"): user files go to "<ZUBRIK_HOME>/Kxsoft/Zubrik/" (tests point ZUBRIK_HOME at a
// temporary folder through KXTest::TempHome). Linked into every test program
// as an object, so the identity is in place before any test runs.
#include "engine/foundation/path_builder.h"

namespace {

bool NameTheTestProgram() {
    KX::ApplicationIdentity identity;
    identity.company_name = "Kxsoft";
    identity.application_name = "Zubrik";
    identity.version = "0.0-test";
    identity.home_variable = "ZUBRIK_HOME";
    KX::PathBuilder::Access()->SetApplicationIdentity(identity);
    return true;
}

const bool named = NameTheTestProgram();

}  // namespace
