/*
 * Creates the trend window as a child of the main window and puts its three actions into a context
 * menu on the register list.
 */
#include "app/qt/trend_menu.h"

#include <QAction>
#include <QMenu>

#include "app/qt/qt_window.h"
#include "app/qt/register_list.h"
#include "app/qt/trend_window.h"

namespace {

QAction* NewAction(QtWindow& window, const char* name, const QString& text) {
    auto* action = new QAction(text, &window);
    // Each action is owned by the main window and named, so other code can find it by that name.
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

void InstallTrendWindow(QtWindow& window) {
    auto* trend = new TrendWindow(&window);

    QAction* showTrend = NewAction(window, "showTrendAction", QStringLiteral("趋势图…"));
    showTrend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    window.addAction(showTrend);  // so that Ctrl+T works without the menu open
    // No handler is connected to this action here; it is found by its name.
    QAction* record = NewAction(window, "recordAction", QStringLiteral("开始记录…"));
    QAction* showTraffic = NewAction(window, "showTrafficAction", QStringLiteral("通信记录…"));
    QObject::connect(showTrend, &QAction::triggered, trend, &TrendWindow::ShowTrend);
    QObject::connect(showTraffic, &QAction::triggered, trend, &TrendWindow::ShowTraffic);

    RegisterListView& list = window.RegisterList();
    auto* menu = new QMenu(&list);
    menu->setObjectName(QStringLiteral("registerTableMenu"));
    menu->addActions({showTrend, record, showTraffic});
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, menu,
                     [menu, &list](const QPoint& at) { menu->popup(list.viewport()->mapToGlobal(at)); });
}

TrendWindow& TrendWindowOf(const QtWindow& window) {
    // The result of the lookup is dereferenced, so InstallTrendWindow must already have run on
    // this window.
    return *window.findChild<TrendWindow*>(QStringLiteral("trendWindow"), Qt::FindDirectChildrenOnly);
}
