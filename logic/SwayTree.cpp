// SPDX-License-Identifier: MIT
// The program's window in sway's layout tree.
#include "logic/SwayTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

struct Walk {
    quint32 window = 0;
    qint64 pid = 0;
    SwayView view;
    qint64 focusedWorkspace = -1; // the workspace of the node with sway's focus
    // Fullscreen views of others: their workspace, or -1 for over all.
    std::vector<qint64> fullScreenOn;
};

// `shown`: the name of the workspace the output above shows.
void walk(const QJsonObject &node, const QString &shown, qint64 workspace, bool workspaceShown, Walk &w)
{
    const QString type = node.value(QLatin1String("type")).toString();
    const qint64 id = qint64(node.value(QLatin1String("id")).toDouble(-1));
    // A workspace in the tree tells not whether it is shown (sway 1.7): its
    // output names the one it shows.
    QString showing = shown;
    if (type == QLatin1String("output"))
        showing = node.value(QLatin1String("current_workspace")).toString();
    if (type == QLatin1String("workspace")) {
        workspace = id;
        workspaceShown = !shown.isEmpty() && node.value(QLatin1String("name")).toString() == shown;
    }
    if (node.value(QLatin1String("focused")).toBool())
        w.focusedWorkspace = workspace;
    if (type == QLatin1String("con") || type == QLatin1String("floating_con")) {
        const bool ours = node.value(QLatin1String("shell")).toString() == QLatin1String("xwayland") &&
                          node.value(QLatin1String("window")).toDouble(-1) == double(w.window) &&
                          node.value(QLatin1String("pid")).toDouble(-1) == double(w.pid);
        const int fullScreen = node.value(QLatin1String("fullscreen_mode")).toInt();
        if (ours && !w.view.found) {
            w.view.found = true;
            w.view.conId = id;
            w.view.workspaceShown = workspace >= 0 && workspaceShown;
            w.view.focused = node.value(QLatin1String("focused")).toBool();
        } else if (!ours && fullScreen == 1) {
            w.fullScreenOn.push_back(workspace);
        } else if (!ours && fullScreen == 2) {
            w.fullScreenOn.push_back(-1);
        }
    }
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            walk(child.toObject(), showing, workspace, workspaceShown, w);
}

} // namespace

SwayView swayViewOf(const QByteArray &tree, quint32 window, qint64 pid)
{
    const QJsonDocument document = QJsonDocument::fromJson(tree);
    if (!document.isObject() || window == 0)
        return {};
    Walk w;
    w.window = window;
    w.pid = pid;
    walk(document.object(), QString(), -1, false, w);
    if (!w.view.found)
        return {};
    for (qint64 on : w.fullScreenOn)
        if (on == -1 || on == w.focusedWorkspace)
            w.view.othersFullScreen = true;
    return w.view;
}
