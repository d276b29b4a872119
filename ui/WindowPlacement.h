#pragma once

class QAbstractItemView;
class QWidget;

// Puts a window, frame included, in the middle of the free area of its
// screen (the screen of its parent, if it has one). A window larger than
// that area keeps its title bar and left edge on the screen.
void CentreOnScreen(QWidget* a_Window);

// Widens the first column of a list to its longest label, never below
// a_MinWidth, so no label is cut short in another font or size.
void FitFirstColumn(QAbstractItemView* a_View, int a_MinWidth);
