#pragma once

#include <QAbstractScrollArea>
#include <QStringList>

class TrafficLogLines;

// The download dialog's communication log as the operator sees it: the lines the log keeps,
// one per row, painted from the log itself. Only the rows in view are painted, so a change
// costs the same however long the log has grown, and the view holds no copy of the lines.
class TrafficLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TrafficLogView(const TrafficLogLines* log, QWidget* parent = nullptr);

    // The log has changed at its end (a line added, text joined to the last one, old lines
    // dropped): the last line comes into view.
    void showEnd();
    // The log was emptied.
    void reset();

    // The rows in view, from the top; the ones wholly or partly shown.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rowHeight() const;
    int rowsInView() const;
    void updateScrollBars();

    const TrafficLogLines* m_log;
    // The widest line seen since the last reset, in pixels; a dropped line keeps it.
    int m_widest = 0;
};
