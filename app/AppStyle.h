#pragma once

// The application's look: a dark Fusion style with borders and focus frames
// that stand out on the dark panels, hints after 100 ms, and the colours the
// main window's panels share.

#include <QColor>

class QAbstractItemView;
class QString;
class QWidget;

namespace korvane {
class ImageButton;
}

namespace korvane::appstyle {

// The window and the session area's background.
inline const QColor kWindow(27, 34, 48);
// Panel headers, the tab strip and the typing bar.
inline const QColor kPanel(36, 42, 55);
// Splitter handles and the lines under panel headers.
inline const QColor kLine(63, 70, 89);
// The lists' background, their text and their selection.
inline const QColor kListBase(31, 36, 48);
inline const QColor kText(220, 230, 244);
inline const QColor kSelection(47, 58, 79);
// Captions of panel headers and quiet hints.
inline const QColor kCaption(143, 153, 174);

// The left panels (session tree, open sessions): never 30 pixels or
// narrower, and this wide until the user gives them a width.
constexpr int kMinPanelWidth = 31;
constexpr int kDefaultPanelWidth = 150;

// Installs the style and the palette on the application (once, before the first window shows).
void applyApplicationStyle();
// A plain background of this colour behind the widget.
void setBackground(QWidget* widget, const QColor& colour);
// A button of a panel's header showing one of the button pictures (with
// its disabled look where there is one); hint: its tooltip, if any.
ImageButton* makeHeaderButton(QWidget* parent, const QString& name, const QString& hint, const QString& picture);
// The colours of the session tree and the open-sessions list.
void applyListColours(QAbstractItemView* list);
// Rows of a fixed height, without the cost of a style sheet on a large list.
void setRowHeight(QAbstractItemView* list, int height);

} // namespace korvane::appstyle
