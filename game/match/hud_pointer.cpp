/*
 * Tells whether a window pixel lies on a clickable item of the HUD's current animation.
 */
#include "game/match/hud_pointer.h"

#include "engine/layout/layout.h"
#include "engine/layout/layout_animation.h"
#include "engine/render/display_metrics.h"

namespace Zubrik {

bool HudButtonAt(KX::Layout& hud, int x, int y) {
    if (!hud.current_animation)
        return false;
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    // Converts the pixel to layout space the same way a touch is converted, so the result matches
    // a click.
    KX::NormalizeTouchCoordinates(fx, fy, false);
    hud.CalcViewMatrices();
    hud.TransformTouchCoords(fx, fy);
    const KX::Layout_AnimationItem* item = hud.current_animation->TouchedItemAt(fx, fy);
    return item && item->Has(KX::StateFlag_Clickable);
}

}  // namespace Zubrik
