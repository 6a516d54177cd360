/*
 * A clickable button that draws an SVG picture, a caption, or both. setIcon and setHoverIcon load
 * the pictures into Picture objects, each keeping its last rendering. paintEvent lays out the
 * picture and caption (under or beside), shrinks the picture to fit, draws it through the
 * pictureImage cache, then draws the elided caption and the focus ring. Enter and leave events set
 * m_hovered, which selects the hover picture, tint, lift and caption colour. The size hints come
 * from contentSize plus padding.
 */
#include "imagebutton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QtGlobal>

// The pictures live in the static vestra_icons library; naming its resource
// initialiser here links them into every program that uses image buttons.
static void linkIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra::widgets {

namespace {

constexpr int Padding = 4;        // between the button's edge and its content
constexpr int BottomSpacing = 3;  // between the picture and the caption under it
constexpr int BesideSpacing = 5;  // between the picture and the caption beside it
constexpr qreal CornerRadius = 6;
// The picture never shrinks below 8 pixels a side.
constexpr int MinimumPictureSide = 8;

// Softer than pure red and blue, which are hard to read on the cream desktop.
const QColor DefaultFocusedColor(0xc6, 0x28, 0x28);
const QColor DefaultMouseOverColor(0x15, 0x65, 0xc0);

} // namespace

// One SVG picture and its last rendering, kept so repaints do not re-render.
struct ImageButton::Picture {
    // The renderer loads from the resource path; the callers check isValid.
    explicit Picture(const QString &resource) : renderer(resource) {}
    QSvgRenderer renderer;
    QImage cached;
    // Records whether cached holds the greyed rendering, so that enabling or disabling the button
    // invalidates it.
    bool cachedDisabled = false;
};

ImageButton::ImageButton(QWidget *parent) : QAbstractButton(parent)
{
    // A function-local static makes the resource call run once per process.
    static const bool linked = (linkIconResources(), true);
    Q_UNUSED(linked);

    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(32, 32));
}

ImageButton::~ImageButton() = default;

// An empty or unloadable resource leaves no picture, and the button then sizes and paints as
// caption only. updateGeometry is called because the size hint depends on the picture.
void ImageButton::setIcon(const QString &resource)
{
    m_iconResource = resource;
    m_picture.reset();
    if (!resource.isEmpty()) {
        m_picture = std::make_unique<Picture>(resource);
        if (!m_picture->renderer.isValid()) {
            qWarning("ImageButton: cannot load picture %s", qPrintable(resource));
            m_picture.reset();
        }
    }
    updateGeometry();
    update();
}

void ImageButton::setHoverIcon(const QString &resource)
{
    // The hover picture never affects the size, so this setter only repaints.
    m_hoverPicture.reset();
    if (!resource.isEmpty()) {
        m_hoverPicture = std::make_unique<Picture>(resource);
        if (!m_hoverPicture->renderer.isValid()) {
            qWarning("ImageButton: cannot load picture %s", qPrintable(resource));
            m_hoverPicture.reset();
        }
    }
    update();
}

void ImageButton::setTextLayout(TextLayout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    updateGeometry();
    update();
}

void ImageButton::setTextColors(const QColor &normal, const QColor &focused, const QColor &mouseOver)
{
    m_normalColor = normal;
    m_focusedColor = focused;
    m_mouseOverColor = mouseOver;
    update();
}

// The caption colour is chosen in priority order: disabled, hovered, focused, normal. An invalid
// (default) QColor means the built-in default is used.
QColor ImageButton::captionColor() const
{
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    if (m_hovered)
        return m_mouseOverColor.isValid() ? m_mouseOverColor : DefaultMouseOverColor;
    if (hasFocus())
        return m_focusedColor.isValid() ? m_focusedColor : DefaultFocusedColor;
    return m_normalColor.isValid() ? m_normalColor : palette().color(QPalette::WindowText);
}

bool ImageButton::hasPicture() const
{
    return m_picture != nullptr;
}

QFont ImageButton::captionFont() const
{
    // Chinese captions come from a sans-serif CJK face whatever family the
    // window uses for Latin text; the widget's own font (and what it
    // inherits from its window) is left alone.
    QFont caption = font();
    // The widget's family stays first; the CJK face is a fallback for glyphs it lacks.
    caption.setFamilies({caption.family(), QStringLiteral("Noto Sans CJK SC")});
    return caption;
}

QSize ImageButton::captionSize() const
{
    if (text().isEmpty())
        return {};
    // TextShowMnemonic measures the text with & as a shortcut mark, matching how it is drawn.
    return QFontMetrics(captionFont()).size(Qt::TextShowMnemonic, text());
}

// With a 32×32 picture and a 40×16 caption, Bottom gives 40×51 and beside gives 77×32. Either part
// alone gives its own size.
QSize ImageButton::contentSize() const
{
    const QSize picture = hasPicture() ? iconSize() : QSize();
    const QSize caption = captionSize();
    if (picture.isEmpty())
        return caption;
    if (caption.isEmpty())
        return picture;
    if (m_layout == TextLayout::Bottom)
        return {qMax(picture.width(), caption.width()), picture.height() + BottomSpacing + caption.height()};
    return {picture.width() + BesideSpacing + caption.width(), qMax(picture.height(), caption.height())};
}

QSize ImageButton::sizeHint() const
{
    const QSize content = contentSize();
    return {content.width() + 2 * Padding, content.height() + 2 * Padding};
}

QSize ImageButton::minimumSizeHint() const
{
    // The minimum equals the hint, so layouts do not shrink the button below its content.
    return sizeHint();
}

QSize ImageButton::fittedPictureSize(const QSize &area, const QSize &caption) const
{
    // A button fixed smaller than its size hint shrinks the picture rather
    // than push the caption out of sight.
    int room = area.height();
    if (m_layout == TextLayout::Bottom && !caption.isEmpty())
        room -= BottomSpacing + caption.height();
    // With area height 40 and a 16-pixel caption under the picture, the room is 21, so a 32×32
    // icon becomes 21×21. The side is clamped between 8 and the icon's larger side, and the result
    // never exceeds iconSize.
    const int side = qBound(MinimumPictureSide, room, qMax(iconSize().width(), iconSize().height()));
    return iconSize().scaled(side, side, Qt::KeepAspectRatio).boundedTo(iconSize());
}

QImage ImageButton::pictureImage(Picture &picture, const QSize &logicalSize) const
{
    // At ratio 2, a 32×32 logical size renders as a 64×64 image. The cache is reused only when the
    // pixel size, the ratio and the disabled state all match.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(logicalSize) * ratio).toSize();
    const bool disabled = !isEnabled();
    if (picture.cached.size() == pixels && picture.cached.devicePixelRatio() == ratio
        && picture.cachedDisabled == disabled)
        return picture.cached;

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    image.setDevicePixelRatio(ratio);
    if (disabled) {
        QStyleOption option;
        option.initFrom(this);
        const QPixmap greyed = style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(image), &option);
        image = greyed.toImage();
        // The ratio is set again on the greyed image so it draws at the logical size.
        image.setDevicePixelRatio(ratio);
    }
    picture.cached = image;
    picture.cachedDisabled = disabled;
    return image;
}

void ImageButton::drawBackground(QPainter &painter) const
{
    // The tint is shown only when the button is enabled and either hovered or pressed, at alpha 28
    // or 56. The 0.5 inset keeps the antialiased edge on pixel centres.
    if (!isEnabled() || !(m_hovered || isDown()))
        return;
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlpha(isDown() ? 56 : 28);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
    painter.fillPath(path, tint);
}

void ImageButton::drawFocusRing(QPainter &painter) const
{
    // Only after keyboard navigation, as native buttons do; a click alone
    // shows the focus in the caption colour.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPen pen(palette().color(QPalette::Highlight), 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The ring sits 1 pixel inside the edge, with a radius one smaller so it follows the tinted
    // corners.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), CornerRadius - 1, CornerRadius - 1);
}

void ImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawBackground(painter);

    const QRect area = rect().adjusted(Padding, Padding, -Padding, -Padding);
    const QSize caption = captionSize();
    // The picture lifts 1 pixel on hover only when there is no hover picture to show the hover
    // instead. Pressing moves it 1 pixel down.
    const bool raised = m_hovered && !isDown() && !m_hoverPicture && isEnabled();

    QRect pictureRect;
    QRect captionRect = area;
    if (hasPicture()) {
        const QSize picture = fittedPictureSize(area.size(), caption);
        if (m_layout == TextLayout::Bottom) {
            const int blockHeight = picture.height() + (caption.isEmpty() ? 0 : BottomSpacing + caption.height());
            // qMax(0, …) pins the block to the area's top when it is taller than the area. The
            // caption starts BottomSpacing below the picture.
            const int top = area.top() + qMax(0, (area.height() - blockHeight) / 2);
            pictureRect = QRect(QPoint(area.left() + (area.width() - picture.width()) / 2, top), picture);
            captionRect = QRect(area.left(), pictureRect.bottom() + 1 + BottomSpacing, area.width(), caption.height());
        } else {
            const int blockWidth = picture.width() + (caption.isEmpty() ? 0 : BesideSpacing + caption.width());
            const int left = area.left() + qMax(0, (area.width() - blockWidth) / 2);
            pictureRect = QRect(QPoint(left, area.top() + (area.height() - picture.height()) / 2), picture);
            // The caption takes the width from after the picture to the area's right edge.
            const int captionLeft = caption.isEmpty() ? pictureRect.right() : pictureRect.right() + 1 + BesideSpacing;
            captionRect = QRect(captionLeft, area.top(), area.right() + 1 - captionLeft, area.height());
        }
        if (raised)
            pictureRect.translate(0, -1);
        else if (isDown())
            pictureRect.translate(0, 1);

        // m_picture is non-null here because hasPicture() was checked.
        Picture &shown = (m_hovered && m_hoverPicture && isEnabled()) ? *m_hoverPicture : *m_picture;
        painter.drawImage(pictureRect, pictureImage(shown, pictureRect.size()));
    }

    if (!text().isEmpty()) {
        painter.setPen(captionColor());
        const QFont font = captionFont();
        painter.setFont(font);
        const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, captionRect.width(), Qt::TextShowMnemonic);
        // Centre with a picture left-aligns the caption in the space beside it. Bottom places it
        // top-centred. Any other case centres it in its rect.
        const Qt::Alignment alignment = (m_layout == TextLayout::Centre && hasPicture())
            ? Qt::AlignLeft | Qt::AlignVCenter
            : (m_layout == TextLayout::Bottom ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
        painter.drawText(captionRect, int(alignment) | Qt::TextShowMnemonic, shown);
    }

    drawFocusRing(painter);
}

void ImageButton::enterEvent(QEnterEvent *event)
{
    // Hover drives the picture, tint and caption colour, so the button repaints.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the window behind the button, like Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick shows the pressed look briefly and then emits clicked; the return keeps the
        // base from handling the key too.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ImageButton::changeEvent(QEvent *event)
{
    // A font or style change alters the caption size, so the size hint is recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace vestra::widgets
