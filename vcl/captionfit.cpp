#include "vcl/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace vcl::detail {

namespace {

QString Caption(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return {};
}

bool Fits(const QFont& font, const QString& text, const QSize& room) {
  const QSize extent = CaptionExtent(font, text);
  return extent.width() <= room.width() && extent.height() <= room.height();
}

}  // namespace

QRect CaptionRoom(const QWidget* widget) {
  if (qobject_cast<const QLabel*>(widget) != nullptr) return widget->contentsRect();
  QStyle::SubElement element;
  if (qobject_cast<const QCheckBox*>(widget) != nullptr)
    element = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(widget) != nullptr)
    element = QStyle::SE_RadioButtonContents;
  else if (qobject_cast<const QPushButton*>(widget) != nullptr)
    element = QStyle::SE_PushButtonContents;
  else
    return {};
  QStyleOptionButton option;
  option.initFrom(widget);
  option.text = Caption(widget);
  QRect room = widget->style()->subElementRect(element, &option, widget);
  if (element == QStyle::SE_PushButtonContents) {
    // The frame and the focus rectangle take the outermost pixels.
    const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, widget) / 2;
    room.adjust(margin, 0, -margin, 0);
  }
  return room.intersected(widget->rect());
}

QSize CaptionExtent(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  const QRectF ink = metrics.boundingRect(text);
  const qreal width =
      std::max(metrics.horizontalAdvance(text), ink.right()) - std::min(0.0, ink.left());
  return {static_cast<int>(std::ceil(width)),
          static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()))};
}

QFont FitFont(const QFont& designed, const QString& text, const QSize& room) {
  if (text.isEmpty() || Fits(designed, text, room)) return designed;
  const int designedSize = std::max(designed.pixelSize(), kMinCaptionPixelSize);
  QFont font = designed;
  for (int size = designedSize; size >= kMinCaptionPixelSize; --size) {
    font.setPixelSize(size);
    for (int stretch : {100, 90, 80}) {
      font.setStretch(stretch);
      if (Fits(font, text, room)) return font;
    }
  }
  return font;
}

void FitCaption(QWidget* widget, const QFont& designed) {
  const QRect room = CaptionRoom(widget);
  if (room.isNull()) return;
  const QFont fitted = FitFont(designed, Caption(widget), room.size());
  if (widget->font() != fitted) widget->setFont(fitted);
}

}  // namespace vcl::detail
