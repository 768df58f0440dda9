// The assembled application as a screen reader sees it: every control a person can press, drag
// or type into, on every page and pane of the main window and on the desktop recorder bar, must
// reach the accessibility tree (what AT-SPI reads) with a control's role and a name. The walk
// goes through Qt's accessibility interfaces from the window down, as the desktop's bridge does,
// and writes a screenshot of each page it audits.
#include "ApplicationWindowFixture.h"

#include "MediaFixtures.h"

#include "document/CameraTrackStore.h"
#include "editor/EditorModel.h"
#include "support/QtPrinting.h"

#include <QAccessible>
#include <QFileInfo>
#include <QJSValue>
#include <QQmlProperty>
#include <QSet>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>
#include <iostream>

namespace tessary {
namespace {

class AccessibilityTest : public test::ApplicationWindowFixture {
protected:
    void SetUp() override {
        screenReader(true);
        ApplicationWindowFixture::SetUp();
    }
    void TearDown() override {
        ApplicationWindowFixture::TearDown();
        screenReader(false);
    }
    // What the desktop's accessibility bridge does when a screen reader starts: Qt Quick
    // Controls made from then on give themselves roles and names, and those made before are told.
    static void screenReader(bool on) {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(on);
        else QAccessible::setActive(on);
    }

    // A control a person presses, drags or types into: a mouse area taking a button, an item
    // with a tap or drag handler, or one of Qt Quick Controls' input controls.
    static bool interactive(QQuickItem* i) {
        if (!i->isEnabled()) return false;
        if (i->inherits("QQuickMouseArea")) return i->acceptedMouseButtons() != Qt::NoButton;
        for (QObject* c : i->children())
            if ((c->inherits("QQuickTapHandler") || c->inherits("QQuickDragHandler")) && c->property("enabled").toBool())
                return true;
        for (const char* control : {"QQuickAbstractButton", "QQuickSlider", "QQuickRangeSlider", "QQuickComboBox",
                                    "QQuickSpinBox", "QQuickTextInput", "QQuickTextEdit"})
            if (i->inherits(control))
                return !(i->inherits("QQuickTextEdit") || i->inherits("QQuickTextInput")) || !i->property("readOnly").toBool();
        return false;
    }

    // Roles that tell a screen reader what it can do with an item.
    static bool controlRole(QAccessible::Role role) {
        switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::PageTab:
        case QAccessible::ListItem:
        case QAccessible::List:
        case QAccessible::Link:
        case QAccessible::Slider:
        case QAccessible::ScrollBar:
        case QAccessible::SpinBox:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::MenuItem:
        case QAccessible::Canvas:
        case QAccessible::Graphic:
        case QAccessible::Separator:
        case QAccessible::ToolBar:
        case QAccessible::Dial:
        // Qt Quick Controls 6.4 report the menu bar's titles with the menu bar's role.
        case QAccessible::MenuBar: return true;
        default: return false;
        }
    }

    static bool ignored(QQuickItem* i) {
        return QQmlProperty(i, QStringLiteral("Accessible.ignored"), qmlContext(i)).read().toBool();
    }

    // Every object the accessibility tree of `window` reaches from its root.
    static void reach(QAccessibleInterface* at, QSet<QObject*>& seen, int depth = 0) {
        if (!at || depth > 200) return;
        if (QObject* o = at->object()) {
            if (seen.contains(o)) return;
            seen.insert(o);
        }
        for (int k = 0; k < at->childCount(); ++k) reach(at->child(k), seen, depth + 1);
    }

    static void collect(QQuickItem* in, double opacity, QList<QQuickItem*>& out) {
        if (!in || !in->isVisible()) return;
        opacity *= in->opacity();
        if (opacity < 0.01) return;  // not shown: nobody sees it to press it
        if (in->width() > 0 && in->height() > 0 && interactive(in)) out << in;
        for (QQuickItem* child : in->childItems()) collect(child, opacity, out);
    }

    // What a screen reader lacks on the page `window` shows: one line per control without a
    // control's role and a name, or missing from the tree. Writes the page's screenshot.
    void audit(QQuickWindow& w, const QString& page) {
        runEventsFor(300);
        ASSERT_TRUE(QAccessible::isActive());
        shoot("Accessibility-" + page, &w);
        QSet<QObject*> tree;
        reach(QAccessible::queryAccessibleInterface(&w), tree);
        QList<QQuickItem*> controls;
        collect(w.contentItem(), 1, controls);
        QStringList missing;
        int named = 0;
        for (QQuickItem* control : controls) {
            // The item a screen reader reports for a press here: the nearest with a role of its own.
            QQuickItem* at = control;
            QAccessibleInterface* face = nullptr;
            for (; at; at = at->parentItem()) {
                face = QAccessible::queryAccessibleInterface(at);
                if (face && face->role() != QAccessible::Client && face->role() != QAccessible::NoRole) break;
                if (ignored(at)) break;
            }
            if (at && ignored(at)) continue;  // deliberately hidden (an input-blocking backdrop)
            const QString where = page + ": " + QString::fromLatin1(control->metaObject()->className()) + " \"" +
                                  control->objectName() + "\" in " +
                                  (control->parentItem()
                                       ? QString::fromLatin1(control->parentItem()->metaObject()->className())
                                       : "") +
                                  " at " + QString::number(control->mapToScene({}).x()) + "," +
                                  QString::number(control->mapToScene({}).y());
            if (!at || !face) missing << where + ": no accessible item";
            else if (!controlRole(face->role())) missing << where + ": role " + QString::number(face->role());
            else if (face->text(QAccessible::Name).trimmed().isEmpty()) missing << where + ": no name";
            else if (!tree.contains(at)) missing << where + ": not in the window's tree";
            else ++named;
        }
        EXPECT_GT(named, 0) << page.toStdString() << ": no named control found";
        std::cout << page.toStdString() << ": " << named << " of " << controls.size() << " controls named\n";
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " controls a screen reader cannot name:\n"
                                       << missing.join('\n').toStdString();
    }

    void auditPanes(const QString& page) {
        // By name: a pane may rebuild the rail (a selected zoom brings its own pane).
        QList<QQuickItem*> found;
        collectNamed(root(), "rail_", found);
        QStringList rails;
        for (QQuickItem* rail : found) rails << rail->objectName();
        for (const QString& name : rails) {
            found.clear();
            collectNamed(root(), name, found);  // shown ones only: a hidden page has rails too
            QQuickItem* rail = found.isEmpty() ? nullptr : found.front();
            if (!rail || rail->objectName() != name) continue;
            const QString pane = name.mid(5);
            click(rail);
            runEventsFor(500);
            audit(window(), page + "-" + pane);
            // The pane's own tabs, one after the other.
            QQuickItem* tabs = item("paneTabs");
            if (!tabs || !tabs->isVisible()) continue;
            QVariant list = tabs->property("tabs");
            if (list.metaType() == QMetaType::fromType<QJSValue>()) list = list.value<QJSValue>().toVariant();
            const int count = int(list.toList().size());
            for (int t = 1; t < count; ++t) {
                QTest::mouseClick(&window(), Qt::LeftButton, {},
                                  tabs->mapToScene({tabs->width() * (t + 0.5) / count, tabs->height() / 2}).toPoint());
                runEventsFor(500);
                audit(window(), page + "-" + pane + "-" + QString::number(t));
            }
        }
    }

    static void collectNamed(QQuickItem* in, const QString& prefix, QList<QQuickItem*>& out) {
        if (!in || !in->isVisible()) return;
        if (in->objectName().startsWith(prefix)) out << in;
        for (QQuickItem* child : in->childItems()) collectNamed(child, prefix, out);
    }

    static void runEventsFor(int ms) { test::runEventsFor(ms); }

    // The items Tab gives the active focus to, once round the window's focus chain from where
    // the focus is now (at most `limit` presses).
    QList<QQuickItem*> tabRound(int limit = 120) {
        QList<QQuickItem*> round;
        for (int k = 0; k < limit; ++k) {
            QTest::keyClick(&window(), Qt::Key_Tab);
            runEventsFor(40);
            QQuickItem* now = window().activeFocusItem();
            if (!round.isEmpty() && now == round.front()) break;
            round << now;
        }
        return round;
    }
    // Tabs on until `target` has the active focus; false when the chain never reaches it.
    bool tabTo(QQuickItem* target, int limit = 120) {
        for (int k = 0; k < limit && target; ++k) {
            if (target->hasActiveFocus()) return true;
            QTest::keyClick(&window(), Qt::Key_Tab);
            runEventsFor(40);
        }
        return target && target->hasActiveFocus();
    }
    // The focus chain as names, for failure messages: each item's own or its nearest named
    // ancestor's object name.
    static std::string names(const QList<QQuickItem*>& round) {
        QStringList out;
        for (QQuickItem* i : round) {
            QQuickItem* named = i;
            while (named && named->objectName().isEmpty()) named = named->parentItem();
            out << (named ? named->objectName() : QStringLiteral("?"));
        }
        return out.join(", ").toStdString();
    }
    // The ring a custom control draws while it holds the keyboard focus.
    static bool showsFocusRing(QQuickItem* control) {
        for (QQuickItem* child : control->childItems())
            if (QString::fromLatin1(child->metaObject()->className()).startsWith("FocusRing") && child->isVisible())
                return true;
        return false;
    }
};

TEST_F(AccessibilityTest, EveryControlOfEveryPageHasARoleAndAName) {
    writeRecording("Take.mp4");
    start();
    // The platform's bridge turns accessibility off when it finds no screen reader on the
    // session bus; the walk stands in for one.
    screenReader(true);

    // The desktop recorder bar, a window of its own; Esc closes it again.
    click("tab_desktop");
    ASSERT_TRUE(test::waitUntil([&] { return panelWith("displayTile") != nullptr; })) << "the desktop launcher did not open";
    DesktopPanel* bar = panelWith("displayTile");
    audit(*bar, "desktop-bar");
    click(find(bar->view(), "strip"));
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == bar; }, 10000));
    key(Qt::Key_Escape, {}, bar);
    ASSERT_TRUE(test::waitUntil([&] { return !panelWith("displayTile") && window().isVisible(); }));

    // The studio in its modes, each pane of its inspector.
    for (const QString mode : {"dual", "camera"}) {
        click("tab_" + mode);
        auditPanes("studio-" + mode);
    }

    // The library, then the recording in the editor with every pane and tab of its inspector.
    click("tab_library");
    ASSERT_TRUE(test::waitUntil([&] { return item("heroCard") != nullptr; })) << "the library shows no recording";
    runEventsFor(500);
    audit(window(), "library");
    click(find(item("heroCard"), "heroThumbnail"));
    ASSERT_TRUE(test::waitUntil([&] { return editor() && editor()->isLoaded() && !editor()->isWorking(); }));
    ASSERT_TRUE(test::waitUntil([&] { return item("editorView") && item("editorView")->opacity() == 1; }));
    audit(window(), "editor");

    // A zoom on the effects row (a click there adds one) and a cut in the clip: their bars,
    // grips and markers, and the panes they bring up.
    QQuickItem* effects = item("effectsTrack");
    ASSERT_TRUE(effects);
    QTest::mouseClick(&window(), Qt::LeftButton, {},
                      effects->mapToScene({effects->width() * 0.3, effects->height() / 2}).toPoint());
    runEventsFor(300);
    QQuickItem* ruler = item("ruler");
    ASSERT_TRUE(ruler);
    QTest::mouseClick(&window(), Qt::LeftButton, {}, ruler->mapToScene({ruler->width() * 0.7, ruler->height() / 2}).toPoint());
    runEventsFor(300);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor()->segments().size(), 2u) << "Ctrl+B did not cut";
    audit(window(), "editor-zoom-and-cut");
    auditPanes("editor");

    // The export sheet over the editor (Ctrl+E), a popup in the window's overlay.
    key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return studio().showingExport(); }, 5000)) << "the export sheet did not open";
    runEventsFor(500);
    audit(window(), "export-sheet");
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

// A person without a pointer: Tab walks the main controls of each page in reading order, each
// custom control shows the focus ring while it has the focus, and Space or Return presses it.
TEST_F(AccessibilityTest, TabReachesTheMainControlsAndSpacePressesThem) {
    writeRecording("Earlier.mp4");
    writeRecording("Take.mp4");
    start();
    click("tab_dual");
    runEventsFor(500);

    // The studio: the mode tabs in the toolbar's order, then the record button, then the
    // inspector's rail from the top.
    QList<QQuickItem*> round = tabRound();
    std::cout << "studio: " << names(round) << "\n";
    QList<QQuickItem*> tabs;
    for (const QString name : {"tab_desktop", "tab_camera", "tab_dual", "tab_library"})
        if (QQuickItem* tab = item(name)) tabs << tab;
    ASSERT_FALSE(tabs.isEmpty());
    QList<QQuickItem*> rails;
    collectNamed(root(), "rail_", rails);
    ASSERT_FALSE(rails.isEmpty()) << "the studio shows no inspector rail";
    const qsizetype first = round.indexOf(tabs.front());
    ASSERT_GE(first, 0) << "Tab never reaches the mode tabs: " << names(round);
    round = round.mid(first) + round.mid(0, first);  // read the round from the toolbar on
    for (qsizetype k = 0; k < tabs.size(); ++k)
        EXPECT_EQ(round.indexOf(tabs[k]), k) << tabs[k]->objectName().toStdString() << " out of order: " << names(round);
    const qsizetype record = round.indexOf(item("recordButton"));
    EXPECT_GT(record, tabs.size() - 1) << "the record button is not reached after the mode tabs: " << names(round);
    qsizetype last = record;
    for (QQuickItem* rail : rails) {
        const qsizetype at = round.indexOf(rail);
        EXPECT_GT(at, last) << rail->objectName().toStdString() << " not reached in the rail's order: " << names(round);
        last = std::max(last, at);
    }

    // The ring shows on the focused control, in the record button's and a rail button's shape.
    ASSERT_TRUE(tabTo(item("recordButton")));
    EXPECT_TRUE(showsFocusRing(item("recordButton")));
    QQuickItem* pane = rails.size() > 1 ? rails[1] : rails[0];
    const QString paneId = pane->objectName().mid(5);
    ASSERT_TRUE(tabTo(pane));
    EXPECT_TRUE(showsFocusRing(pane));
    shoot("Accessibility-focus-ring-rail");
    key(Qt::Key_Return);
    QQuickItem* rail = pane->parentItem();
    while (rail && !rail->property("panes").isValid()) rail = rail->parentItem();
    ASSERT_TRUE(rail);
    EXPECT_EQ(rail->property("selection").toString(), paneId) << "Return on a rail button did not open its pane";

    // Space on a focused mode tab turns the studio to that mode.
    QQuickItem* camera = item("tab_camera");
    ASSERT_TRUE(camera);
    ASSERT_TRUE(tabTo(camera));
    EXPECT_TRUE(showsFocusRing(camera));
    shoot("Accessibility-focus-ring-mode-tab");
    key(Qt::Key_Space);
    EXPECT_TRUE(test::waitUntil([&] { return item("modeTabs")->property("selection").toString() == "camera"; }))
        << "Space on the focused Camera tab did not switch the mode";
    EXPECT_TRUE(camera->hasActiveFocus());

    // The library: its search field and the recordings' cards.
    ASSERT_TRUE(tabTo(item("tab_library")));
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return item("heroCard") != nullptr; }))
        << "Space on My Recordings did not open the library";
    runEventsFor(500);
    round = tabRound();
    std::cout << "library: " << names(round) << "\n";
    QQuickItem* search = item("searchField");
    QQuickItem* hero = item("heroThumbnail");
    ASSERT_TRUE(search && hero);
    // A card's thumbnail takes the press on a mouse area: the hero's and a section card's.
    const auto pressArea = [](QQuickItem* thumbnail) -> QQuickItem* {
        for (QQuickItem* child : thumbnail ? thumbnail->childItems() : QList<QQuickItem*>{})
            if (child->inherits("QQuickMouseArea")) return child;
        return nullptr;
    };
    QQuickItem* card = pressArea(hero);
    QQuickItem* sectionCard = pressArea(item("thumbnail"));
    ASSERT_TRUE(card && sectionCard);
    round = round.mid(round.indexOf(item("tab_desktop"))) + round.mid(0, round.indexOf(item("tab_desktop")));
    EXPECT_GT(round.indexOf(search), 3) << "Tab does not reach the search field after the mode tabs: " << names(round);
    EXPECT_GT(round.indexOf(card), round.indexOf(search))
        << "the hero card not reached after the search field: " << names(round);
    EXPECT_GT(round.indexOf(sectionCard), round.indexOf(card))
        << "the section's card not reached after the hero: " << names(round);
    ASSERT_TRUE(tabTo(card));
    EXPECT_TRUE(showsFocusRing(card));
    shoot("Accessibility-focus-ring-card");

    // Return on the card opens the recording; the editor's play button and Export follow.
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return editor() && editor()->isLoaded() && !editor()->isWorking(); }))
        << "Return on the card did not open the recording";
    ASSERT_TRUE(test::waitUntil([&] { return item("editorView") && item("editorView")->opacity() == 1; }));
    round = tabRound();
    std::cout << "editor: " << names(round) << "\n";
    QQuickItem* play = item("playButton");
    QQuickItem* exportButton = item("exportButton");
    ASSERT_TRUE(play && exportButton);
    // The toolbar's Export, then the transport's play button, then the inspector's rail.
    const qsizetype exportAt = round.indexOf(exportButton);
    ASSERT_GE(exportAt, 0) << "Tab never reaches Export: " << names(round);
    round = round.mid(exportAt) + round.mid(0, exportAt);
    EXPECT_GT(round.indexOf(play), 0) << "Tab never reaches the play button: " << names(round);
    rails.clear();
    collectNamed(root(), "rail_", rails);
    for (QQuickItem* r : rails)
        EXPECT_GT(round.indexOf(r), round.indexOf(play))
            << r->objectName().toStdString() << " not after play: " << names(round);
    ASSERT_TRUE(tabTo(play));
    EXPECT_TRUE(showsFocusRing(play));
    shoot("Accessibility-focus-ring-play");
    key(Qt::Key_Space);
    EXPECT_TRUE(test::waitUntil([&] { return editor()->isPlaying(); })) << "Space on the focused play button did not play";
    key(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !editor()->isPlaying(); })) << "Return on the focused play button did not pause";

    // Space on Export opens the sheet; Tab walks its pickers and buttons, and Space picks.
    ASSERT_TRUE(tabTo(exportButton));
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return studio().showingExport(); }, 5000)) << "Space on Export did not open the sheet";
    EXPECT_FALSE(editor()->isPlaying()) << "Space on the focused Export button also played";
    runEventsFor(500);
    round = tabRound();
    std::cout << "export sheet: " << names(round) << "\n";
    QQuickItem* cancel = item("cancelExport");
    ASSERT_TRUE(cancel);
    QQuickItem* sheetExport = find(cancel->parentItem(), "exportButton");
    QQuickItem* destination = item("destinationPicker");
    ASSERT_TRUE(sheetExport && destination);
    QQuickItem* clipboard = find(destination, "segment_Clipboard");
    ASSERT_TRUE(clipboard);
    QQuickItem* sheet = cancel;  // the sheet's content, the toolbar has a format picker too
    while (sheet && !find(sheet, "segment_MP4")) sheet = sheet->parentItem();
    ASSERT_TRUE(sheet);
    for (QQuickItem* control : {find(sheet, "segment_MP4"), find(destination, "segment_File"), clipboard, cancel, sheetExport})
        EXPECT_TRUE(control && round.contains(control))
            << (control ? control->objectName().toStdString() : "a format segment")
            << " not reached in the export sheet: " << names(round);
    ASSERT_TRUE(tabTo(clipboard));
    EXPECT_TRUE(showsFocusRing(clipboard));
    shoot("Accessibility-focus-ring-export-sheet");
    key(Qt::Key_Space);
    EXPECT_EQ(destination->property("current").toString(), "clipboard") << "Space on Clipboard did not pick it";
}

}  // namespace
}  // namespace tessary
