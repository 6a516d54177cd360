#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace vestra::widgets {

// A flat picture button with a caption, as used on the toolbar and the
// desktop window: an SVG picture (crisp at any device pixel ratio) with the
// caption under it or beside it, a hover look, caption colours for the normal,
// focused and mouse-over states, a hand cursor and no border.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class TextLayout { Bottom, Centre };

    explicit ImageButton(QWidget *parent = nullptr);
    ~ImageButton() override;

    // A resource path such as ":/icons/sale.svg"; empty for a caption-only button.
    void setIcon(const QString &resource);
    QString iconResource() const { return m_iconResource; }
    // Shown while the mouse is over the button; without one the button
    // raises its picture on a soft highlight instead.
    void setHoverIcon(const QString &resource);

    void setCaption(const QString &caption) { setText(caption); }
    QString caption() const { return text(); }

    void setTextLayout(TextLayout layout);
    TextLayout textLayout() const { return m_layout; }

    // An invalid colour keeps that state's default.
    void setTextColors(const QColor &normal, const QColor &focused = {}, const QColor &mouseOver = {});
    // The caption colour for the current state.
    QColor captionColor() const;

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Picture;
    QSize contentSize() const;
    QFont captionFont() const;
    QSize captionSize() const;
    bool hasPicture() const;
    QSize fittedPictureSize(const QSize &area, const QSize &caption) const;
    QImage pictureImage(Picture &picture, const QSize &logicalSize) const;
    void drawBackground(QPainter &painter) const;
    void drawFocusRing(QPainter &painter) const;

    QString m_iconResource;
    std::unique_ptr<Picture> m_picture;
    std::unique_ptr<Picture> m_hoverPicture;
    TextLayout m_layout = TextLayout::Bottom;
    QColor m_normalColor;
    QColor m_focusedColor;
    QColor m_mouseOverColor;
    bool m_hovered = false;
};

} // namespace vestra::widgets
