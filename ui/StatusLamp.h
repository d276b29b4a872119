#pragma once

#include <QColor>
#include <QWidget>

// A round lamp: lit in its colour, dark grey when off.
class TStatusLamp : public QWidget {
    Q_OBJECT
  public:
    explicit TStatusLamp(const QColor& a_LitColor, QWidget* a_Parent = nullptr);
    bool IsLit() const { return f_Lit; }
    void SetLit(bool a_Lit);
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent* a_Event) override;

  private:
    QColor f_LitColor;
    bool f_Lit = false;
};
