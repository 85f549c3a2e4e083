/*
 * Paints a check box whose caption splits at a five-space gap. The style draws the box, the text
 * before the gap goes where it usually would, and the text after it starts past the covering
 * widget's right edge. Without a covering widget or a gap, the default painting is used.
 */
#include "app/qt/gap_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {
const QString kGap(5, ' ');
constexpr int kMargin = 2;  // between the covering control and the caption
}  // namespace

GapCheckBox::GapCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

void GapCheckBox::paintEvent(QPaintEvent* event) {
    const qsizetype gapAt = text().indexOf(kGap);
    if (covering_ == nullptr || gapAt < 0) return QCheckBox::paintEvent(event);

    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect textRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);  // the box and its focus frame

    const QString before = text().left(gapAt);
    const QString after = text().mid(gapAt + kGap.size());
    const QFontMetrics metrics = fontMetrics();
    // The later text starts where the caption's own spaces would put it, or further right if the
    // covering widget reaches past that point; its geometry is in the parent's coordinates, hence
    // the minus x().
    const int afterLeft = std::max(textRect.left() + metrics.horizontalAdvance(before + kGap),
                                   covering_->geometry().right() + 1 + kMargin - x());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.drawItemText(textRect, flags, option.palette, isEnabled(), before, QPalette::WindowText);
    painter.drawItemText(QRect(afterLeft, textRect.top(), width() - afterLeft, textRect.height()), flags,
                         option.palette, isEnabled(), after, QPalette::WindowText);
}
