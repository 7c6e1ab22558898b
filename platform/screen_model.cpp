// Placeholder until the screen model lands.
#include "platform/screen_model.h"

namespace platform {
// Provides a screen that keeps only the cursor position and the window's bottom row; text, colour
// and cell calls discard their arguments. CellAt, Save and RowText therefore return empty values
// whatever was written before.
ScreenModel::ScreenModel() = default;
void ScreenModel::Write(std::string_view) {}
void ScreenModel::WritePlain(std::string_view) {}
void ScreenModel::SetColour(int, int) {}
// Stored as given, without limiting it to the screen.
void ScreenModel::SetCursor(int row, int col) { row_ = row; col_ = col; }
void ScreenModel::SetWindow(int bottom_row) { window_bottom_ = bottom_row; }
void ScreenModel::ClearWindow() {}
void ScreenModel::ClearScreen() {}
void ScreenModel::LineFeed() {}
void ScreenModel::StepBack() {}
Cell ScreenModel::CellAt(int, int) const { return {}; }
void ScreenModel::PutCell(int, int, unsigned char, unsigned char) {}
ScreenModel::SavedScreen ScreenModel::Save() const { return {}; }
std::string ScreenModel::RowText(int) const { return {}; }
void ScreenModel::PutGlyph(unsigned char) {}
void ScreenModel::ApplySgr() {}
void ScreenModel::FinishSequence(char) {}
} // namespace platform
