#pragma once
// A check box whose caption leaves a gap, a run of five spaces, for a control
// that lies over it: "每隔[3]秒自动刷新数据". The gap is drawn as wide as that
// control, whatever the width of the font's spaces; the caption's text stays
// as it is.
#include <QCheckBox>
#include <QPointer>

class GapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    GapCheckBox(const QString& caption, QWidget* parent);

    // `covering` is a sibling that lies over the gap.
    void LeaveGapFor(QWidget& covering) { covering_ = &covering; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> covering_;
};
