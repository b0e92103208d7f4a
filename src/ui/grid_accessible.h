#pragma once
// What a screen reader sees of a grid: a table of its data cells, whose fixed rows hold the
// column headers and whose fixed columns hold the row headers. Its children are every cell, row
// by row, header cells included, as Qt's own tables give them. Cells read their text and place
// from the grid when asked, so a changed text needs nothing refreshed here; the grid only tells
// listeners that texts changed.

namespace ui {

// Makes Qt's accessibility give each grid its table interface (once per process).
void InstallGridAccessibility();

}  // namespace ui
