#pragma once

#include <QObject>

class QMenuBar;

// Alt on its own and F10 open a window's menu bar from the keyboard, as on
// Windows. Qt does Alt itself only where the Alt press arrives with the Alt
// modifier set (Windows); X11 reports the state before the press, so on
// Linux neither key did anything and the menus were out of a keyboard
// user's reach. Installed on the application, it acts only on key events
// for a_MenuBar's window, and leaves Alt alone where Qt has taken it.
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
