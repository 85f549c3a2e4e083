#pragma once
// The status lamp: a circle filled with the lamp colour. The colour is also
// program state, so it reads back exactly as written.
#include <QWidget>
#include <cstdint>

class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent);

    std::uint32_t Colour() const { return colour_; }
    void SetColour(std::uint32_t colour);  // 0x00BBGGRR

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t colour_ = 0;
};
