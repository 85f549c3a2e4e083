#pragma once
// The status lamp: a circle filled with the lamp colour. The colour is also
// program state, so it reads back exactly as written.
#include <QBrush>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>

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
    // Each colour's picture, for the size, pixel ratio and background they were drawn for.
    std::map<std::uint32_t, QPixmap> pictures_;
    QSize picturedSize_;
    qreal picturedRatio_ = 0;
    QBrush picturedBackground_;
};
