// SPDX-License-Identifier: MIT
// What sway's tree says of the program's window: a tree sway 1.7 sent, and
// trees made like it for what that one does not show.
#include "logic/SwayTree.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstring>

// Lets QTest hold a SwayView in a data column and QFETCH it back.
Q_DECLARE_METATYPE(SwayView)

namespace {

constexpr quint32 ours = 0x400005;
constexpr qint64 ourPid = 4242;

// An unreadable file gives an empty array, which view_data() rejects before adding any row.
QByteArray sway17Tree()
{
    QFile file(QFINDTESTDATA("data/sway-1.7-tree.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A view as sway describes one: its id, its shell, the X id (XWayland
// only), fullscreen_mode (1: its workspace, 2: everything), sway's focus,
// the pid; the title of the program's own window, which others can carry.
QJsonObject swayNode(qint64 id, const char *shell, quint32 window, int fullScreen = 0, bool focused = false,
                     qint64 pid = ourPid)
{
    // Every node gets the same title, and by default the same pid, so the rows that expect a match
    // depend on the X id to choose the right one.
    QJsonObject v{{"id", id}, {"type", "con"}, {"shell", shell}, {"name", "Ponto Eletrônico"}, {"pid", pid},
                  {"fullscreen_mode", fullScreen}, {"focused", focused}, {"nodes", QJsonArray()},
                  {"floating_nodes", QJsonArray()}};
    if (window)
        v.insert("window", qint64(window));
    else
        v.insert("window", QJsonValue::Null);
    return v;
}

// sway says fullscreen_mode 1 of every workspace: no view's.
QJsonObject workspace(qint64 id, const char *name, QJsonArray nodes, bool focused = false,
                      QJsonArray floating = {})
{
    return {{"id", id},          {"type", "workspace"}, {"name", name},     {"fullscreen_mode", 1},
            {"focused", focused}, {"nodes", nodes},      {"floating_nodes", floating}};
}

// A null `current` leaves the key out altogether, as for the scratchpad's output, which shows no
// workspace to the user.
QJsonObject output(qint64 id, const char *name, const char *current, QJsonArray workspaces)
{
    QJsonObject o{{"id", id}, {"type", "output"}, {"name", name}, {"nodes", workspaces}};
    if (current)
        o.insert("current_workspace", current);
    return o;
}

// An empty scratchpad output is put before the given ones, so in every tree built here the window
// is found past an output that does not hold it.
QByteArray tree(QJsonArray outputs)
{
    const QJsonObject scratch = output(2147483647, "__i3", nullptr,
                                       {workspace(2147483646, "__i3_scratch", {})});
    outputs.prepend(scratch);
    return QJsonDocument(QJsonObject{{"id", 1}, {"type", "root"}, {"name", "root"}, {"nodes", outputs}}).toJson();
}

// Builds the expected view from words in `says`: "shown focused" sets those two flags and leaves
// `othersFullScreen` false, while "" means found with every flag false. The match is by substring
// and case-sensitive, so a misspelt word silently reads as false.
SwayView found(qint64 conId, const char *says)
{
    SwayView v;
    v.found = true;
    v.conId = conId;
    v.workspaceShown = std::strstr(says, "shown");
    v.focused = std::strstr(says, "focused");
    v.othersFullScreen = std::strstr(says, "othersFullScreen");
    return v;
}

} // namespace

class TestSwayTree : public QObject {
    Q_OBJECT
private slots:
    void view_data()
    {
        QTest::addColumn<QByteArray>("tree");
        QTest::addColumn<quint32>("window");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<SwayView>("expected");
        const QByteArray sway17 = sway17Tree();
        // Stops here if the recorded tree is missing; the rows cut from it would otherwise test an
        // empty reply.
        QVERIFY(!sway17.isEmpty());
        QTest::newRow("sway 1.7: on workspace 1, the user in a Wayland window fullscreen on 2")
            << sway17 << quint32(4194307) << qint64(67) << found(5, "othersFullScreen");
        QTest::newRow("sway 1.7: an X id it does not show") << sway17 << quint32(4194309) << qint64(67) << SwayView();
        // Another X server's window ids come from the same ranges.
        QTest::newRow("sway 1.7: the X id of another program, on another X server")
            << sway17 << quint32(4194307) << qint64(4242) << SwayView();
        // The arguments to output() say that HEADLESS-1 currently shows workspace "1", which holds
        // node 5; hence "shown".
        QTest::newRow("on the user's workspace, focused")
            << tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {swayNode(5, "xwayland", ours, 0, true)})})})
            << ours << ourPid << found(5, "shown focused");
        // Node 6 comes first and has the focus. A search by title or pid would return 6 and
        // "focused"; the right answer is 5 without it.
        QTest::newRow("another program's window with our title and pid comes first: ours by its X id")
            << tree({output(3, "HEADLESS-1", "1",
                            {workspace(4, "1", {swayNode(6, "xwayland", 0x600001, 0, true), swayNode(5, "xwayland", ours)})})})
            << ours << ourPid << found(5, "shown");
        // The window sits in `floating_nodes` here, so a search through `nodes` alone would miss
        // it.
        QTest::newRow("a floating window, a tile fullscreen beside it on the user's workspace")
            << tree({output(3, "HEADLESS-1", "1",
                            {workspace(4, "1", {swayNode(7, "xdg_shell", 0, 1, true)}, false,
                                       {swayNode(5, "xwayland", ours)})})})
            << ours << ourPid << found(5, "shown othersFullScreen");
        QTest::newRow("our own fullscreen is nobody else's")
            << tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {swayNode(5, "xwayland", ours, 1, true)})})})
            << ours << ourPid << found(5, "shown focused");
        // Node 7 has mode 1, but HEADLESS-1 shows workspace "1" and not "2", so it covers nothing
        // the user sees and `othersFullScreen` stays false.
        QTest::newRow("a fullscreen window on a workspace the user is not on")
            << tree({output(3, "HEADLESS-1", "1",
                            {workspace(4, "1", {swayNode(5, "xwayland", ours, 0, true)}),
                             workspace(6, "2", {swayNode(7, "xdg_shell", 0, 1)})})})
            << ours << ourPid << found(5, "shown focused");
        // Mode 2 on HEADLESS-2 counts although our window is on HEADLESS-1, where mode 1 there
        // would cover only its own workspace.
        QTest::newRow("a window fullscreen over every output")
            << tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {swayNode(5, "xwayland", ours)})}),
                     output(8, "HEADLESS-2", "3", {workspace(9, "3", {swayNode(7, "xdg_shell", 0, 2, true)})})})
            << ours << ourPid << found(5, "shown othersFullScreen");
        // The focus is on the empty workspace "3" itself. HEADLESS-1 still shows workspace "1", so
        // our window is shown but not focused.
        QTest::newRow("shown on the other output, the user on this one")
            << tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {swayNode(5, "xwayland", ours)})}),
                     output(8, "HEADLESS-2", "3", {workspace(9, "3", {}, true)})})
            << ours << ourPid << found(5, "shown");
        // Built by hand because tree() always adds an empty scratchpad. The window is still found,
        // with its id, but the `__i3` output names no current workspace, so it is not shown.
        QTest::newRow("in the scratchpad")
            << QJsonDocument(QJsonObject{
                   {"id", 1},
                   {"type", "root"},
                   {"nodes", QJsonArray{output(2147483647, "__i3", nullptr,
                                               {workspace(2147483646, "__i3_scratch", {}, false,
                                                          {swayNode(5, "xwayland", ours)})}),
                                        output(3, "HEADLESS-1", "1", {workspace(4, "1", {}, true)})}}})
                   .toJson()
            << ours << ourPid << found(5, "");
        // i3 speaks the same protocol; its tree names no shell.
        QTest::newRow("i3's tree: never ours")
            << [] {
                   // The node would match in every other respect, so the missing `shell` alone
                   // must make the answer "not found".
                   QJsonObject v = swayNode(5, "xwayland", ours, 0, true);
                   v.remove("shell");
                   return tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {v})})});
               }()
            << ours << ourPid << SwayView();
        // Asks for id 0 against a node whose `window` is null: reading the null as 0 must not turn
        // into a match.
        QTest::newRow("a Wayland window: no X id") << tree({output(3, "HEADLESS-1", "1", {workspace(4, "1", {swayNode(5, "xdg_shell", 0)})})})
                                                   << quint32(0) << ourPid << SwayView();
        QTest::newRow("not JSON (a reply cut short)") << sway17.left(sway17.size() / 2) << quint32(4194307) << qint64(67)
                                                      << SwayView();
        // This parses without error, but the top level is an array where a tree has an object, so
        // valid JSON alone is not enough.
        QTest::newRow("a JSON list, as a command's reply") << QByteArray(R"([{"success": true}])") << ours
                                                           << ourPid << SwayView();
    }
    void view()
    {
        QFETCH(QByteArray, tree);
        QFETCH(quint32, window);
        QFETCH(qint64, pid);
        QFETCH(SwayView, expected);
        const SwayView seen = swayViewOf(tree, window, pid);
        // Compared field by field so that a failure names the field. Rows that expect a default
        // SwayView also require that a failed search leaves the id and the flags at their
        // defaults.
        QCOMPARE(seen.found, expected.found);
        QCOMPARE(seen.conId, expected.conId);
        QCOMPARE(seen.workspaceShown, expected.workspaceShown);
        QCOMPARE(seen.focused, expected.focused);
        QCOMPARE(seen.othersFullScreen, expected.othersFullScreen);
    }
};

QTEST_APPLESS_MAIN(TestSwayTree)
#include "test_swaytree.moc"
