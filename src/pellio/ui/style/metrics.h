#pragma once

// Sizes shared by the pages and dialogs, in device-independent pixels. One name per role, so
// controls that sit side by side keep matching when one of them changes.
namespace pellio {

// Entries, option menus, the view switch and the header buttons.
inline constexpr int CONTROL_HEIGHT = 30;
// Between neighbouring controls in a row or a column of buttons.
inline constexpr int CONTROL_GAP = 10;
// The wide action buttons: Save, Cancel, Choose, Add Link, Add Category.
inline constexpr int ACTION_BUTTON_WIDTH = 140;
// Corner radius of the painted buttons.
inline constexpr int BUTTON_RADIUS = 12;
// Pixel sizes of the interface's ordinary and small text.
inline constexpr int BODY_FONT_PX = 13;
inline constexpr int SMALL_FONT_PX = 12;
// Space between a dialog's edge and its panel.
inline constexpr int DIALOG_PAD_X = 18;
inline constexpr int DIALOG_PAD_Y = 12;

}  // namespace pellio
