#pragma once

#include <QObject>

class QMenuBar;

// Alt on its own and F10 open a window's menu bar from the keyboard, as on
// Windows. Qt has no F10, and its Alt only lights the first menu's title,
// which the Linux style (Fusion) does not draw: there neither key seemed to
// do anything, and the menus were out of a keyboard user's reach. Installed
// on the application, it acts only on key events for a_MenuBar's window:
// F10 opens the first menu; Alt alone opens it where Qt did not take the
// key, or where the style does not show what Qt did.
class TMenuBarKeys : public QObject {
  public:
    explicit TMenuBarKeys(QMenuBar* a_MenuBar);
    ~TMenuBarKeys() override;

  protected:
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override;

  private:
    void DoProcess_OpenMenuBar();

    QMenuBar* f_MenuBar;
    // Alt is down, no other key or button came since, and the menu bar was
    // not active when it went down.
    bool f_AltAlone = false;
};
