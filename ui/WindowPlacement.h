#pragma once

class QAbstractItemView;
class QRect;
class QSize;
class QWidget;

// Puts a window, frame included, in the middle of the free area of its
// screen (the screen of its parent, if it has one). A window larger than
// that area keeps its title bar and left edge on the screen.
void CentreOnScreen(QWidget* a_Window);

// Widens the first column of a list to its longest label, never below
// a_MinWidth, so no label is cut short in another font or size.
void FitFirstColumn(QAbstractItemView* a_View, int a_MinWidth);

// Puts a window that stands beside a_Other (a window of its own, which
// a_Other does not cover) where both can be seen: beside a_Other's frame
// where a_MinSize fits, else beside a_Keep (global: the part of a_Other
// that must stay in sight, its title bar included), taking as much of its
// present size as the free area holds. Where neither is free, it keeps
// a_Keep's side of the screen as best it can.
void PlaceBeside(QWidget* a_Window, const QWidget* a_Other, const QRect& a_Keep, QSize a_MinSize);
