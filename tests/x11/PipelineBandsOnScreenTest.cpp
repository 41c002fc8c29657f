/*
 * Draws a QML harness holding pipeline bands, a Markdown help and a row of hints, once in a light
 * and once in a dark theme, then reads texts and line counts back from the items on screen. Five
 * bands come from live queries sent through the model, the pipeline and the presenter; three more
 * are built from states filled in by hand. All eight are gathered before the first view exists, so
 * both passes draw the same bands, and only the help is rebuilt with the theme's colour.
 */
#include "store/VaultStateFixture.h"

#include "clipboard/ResultWriter.h"
#include "engine/PipelineParser.h"
#include "platform/memory/MemoryPasteboard.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/MarkdownRichText.h"
#include "ui/overlay/OverlayBands.h"
#include "ui/overlay/OverlayHints.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPipeline.h"
#include "ui/overlay/PipelineBand.h"
#include "ui/qml/QmlModule.h"
#include "ui/theme/ThemeValues.h"
#include "ui/overlay/WrappingHStack.h"
#include "Screenshots.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>

using namespace qb;
using namespace qbtest;

namespace {

// The list starts at 3, so a renderer that renumbered from 1 would be noticed, and the inline HTML
// has to come out as plain characters.
const QString helpSource = QStringLiteral(
    "# Shout\n\nMakes the text **loud** and *clear*; `shout` reads <b>x</b> as written.\n\n"
    "3. copy something\n4. type `$1 | shout`\n\n```sh\nprintf '%s!' \"$1\" | tr '[:lower:]' '[:upper:]'  # a long line that runs on\n```\n\n"
    "> Loud text is\n> still text.\n\n---\n\nThe end.");

/// The items of the scene with the object name, in scene order.
QList<QQuickItem*> named(QQuickItem* root, const QString& name)
{
    // Repeater delegates are children of the scene, not of the repeater's QObject tree.
    QList<QQuickItem*> found;
    for (QQuickItem* item : root->childItems()) {
        // A hidden item is skipped with everything below it, so counts and first matches concern
        // visible items only. An item merely scrolled out of view still counts.
        if (!item->isVisible())
            continue;
        if (item->objectName() == name)
            found.append(item);
        // The search goes on below a match too. A parent is added before its descendants, so the
        // first entry is the first match met from the top.
        found.append(named(item, name));
    }
    return found;
}

// Reads the text as displayed, without the markup a rich text edit may hold in its text property.
// Should the call by name fail, the answer stays empty and the caller's expectation fails.
QString shownText(QQuickItem* edit)
{
    QString text;
    QMetaObject::invokeMethod(edit, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                              Q_ARG(int, edit->property("length").toInt()));
    return text;
}

class PipelineBandsOnScreenTest : public VaultStateTest {
protected:
    PipelineBandsOnScreenTest()
    {
        // Five lines, one of them long, so that a band showing three has something to cut.
        state->setHistory({textEntry(QStringLiteral("first line\nsecond line\nthird line, which is long enough to be "
                                                     "cut at the end of the band\nfourth\nfifth"),
                                     clock)});
        Action shout;
        shout.name = QStringLiteral("shout");
        shout.kind = ActionKind::script;
        shout.script = QStringLiteral("printf '%s!' \"$1\"");
        std::vector<Action> actions{shout};
        // The actions already in the state follow the new one, so the list handed back holds both.
        actions.insert(actions.end(), state->actions().begin(), state->actions().end());
        state->setActions(actions);
    }

    /// The band the real pipeline and presenters give for a query, once its preview settled.
    QVariantMap bandFor(const QString& query)
    {
        model.setQuery(query);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: on a
        // timeout the failure is recorded and whatever band there is gets returned.
        EXPECT_TRUE(spinUntil([&] { return pipeline.state() && !pipeline.state()->evaluating; })) << query.toStdString();
        return bands.band();
    }

    // The order of these members matters: each is built from those above it and destroyed before
    // them. All of them exist before the constructor's body fills the state.
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state->imageStore()};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    ResultWriter writer{monitor, *state, notices};
    OverlayModel model{*state};
    OverlayPipeline pipeline{model, *state, {.writer = &writer, .notices = notices}};
    OverlayBands bands{model, pipeline, *state};
};

TEST_F(PipelineBandsOnScreenTest, BandsHelpAndFooterInBothSchemes)
{
    // Braces evaluate from left to right, so each band is taken before the next query replaces the
    // one in the shared model.
    QVariantList shown{
        bandFor(QStringLiteral("$nosuch")),
        bandFor(QStringLiteral("$1 | ")),
        bandFor(QStringLiteral("$1 | upper > $title")),
        bandFor(QStringLiteral("$1 | upper | shout")),
        bandFor(QStringLiteral("@<a, b, c>")),
    };
    // The query is set again because the model was left on the last one above, and hints are read
    // for the current query.
    const QVariantMap destinationHints = [&] {
        model.setQuery(QStringLiteral("$1 | upper > $title"));
        EXPECT_TRUE(spinUntil([&] { return pipeline.state() && !pipeline.state()->evaluating; }));
        return QVariantMap{{QStringLiteral("hints"), bands.hints()}};
    }();

    PipelineState broken{.query = QStringLiteral("$1 |+5")};
    broken.parseError = pipeline::ParseError(pipeline::ParseError::Case::operatorNeedsSpace, QStringLiteral("+")).description();
    shown.append(pipelineBand::values(pipelineBand::band(broken, broken.query, true)));
    PipelineState failed{.query = QStringLiteral("$1 | bad")};
    failed.outcome = pipeline::Outcome{};
    failed.outcome->errors = QStringList{QStringLiteral("bad: the script ended with status 2"), QStringLiteral("second")};
    failed.outcome->warnings = QStringList{QStringLiteral("bad wrote to standard error: a warning long enough to wrap over "
                                                          "more than one line of the band, never cut")};
    failed.outcome->applied = QStringList{QStringLiteral("trim"), QStringLiteral("bad")};
    shown.append(pipelineBand::values(pipelineBand::band(failed, failed.query, true)));
    // Built by hand since bandFor waits until evaluation is over and so never returns a band still
    // at work.
    PipelineState working{.query = QStringLiteral("$1"), .evaluating = true};
    shown.append(pipelineBand::values(pipelineBand::band(working, working.query, true)));

    const QVariantMap help{{QStringLiteral("shown"), true},
                           {QStringLiteral("name"), QStringLiteral("shout")},
                           {QStringLiteral("description"), QStringLiteral("shout")},
                           {QStringLiteral("blocks"), QVariant()}};

    for (const auto& [theme, scheme, name] :
         {std::tuple{&Theme::paper(), ThemeAppearance::light, "paper"},
          std::tuple{&Theme::graphite(), ThemeAppearance::dark, "graphite"}}) {
        const ThemeValues values = themeValues::of(*theme, scheme, QColor(0x35, 0x84, 0xe4));
        const QColor primary = values.primary;
        QVariantMap themedHelp = help;
        // The primary colour at alpha 18 of 255, about 7 % opaque.
        themedHelp[QStringLiteral("blocks")] =
            markdownRichText::blocks(helpSource, QColor(primary.red(), primary.green(), primary.blue(), 18));

        QQuickView view;
        qmlModule::prepare(*view.engine());
        view.setColor(scheme == ThemeAppearance::dark ? QColor(30, 30, 30) : QColor(235, 235, 235));
        // Initial properties take effect when the root object is created, so they must be set
        // before the source.
        view.setInitialProperties({{QStringLiteral("theme"), QVariant::fromValue(values)},
                                   {QStringLiteral("bands"), shown},
                                   {QStringLiteral("cutter"), QVariant::fromValue<QObject*>(&bands)},
                                   {QStringLiteral("help"), themedHelp},
                                   {QStringLiteral("hints"), destinationHints.value(QStringLiteral("hints"))}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QB_TEST_DATA "/PipelineBandsHarness.qml")));
        // A local file loads at once, so the status is already final here; without a root object
        // the lines below would dereference null.
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        QQuickItem* root = view.rootObject();
        // The conversion drops the fraction and the added pixel makes up for it: 730.6 gives 731.
        view.resize(620, int(root->implicitHeight()) + 1);
        view.show();
        ASSERT_TRUE(spinUntil([&] { return view.isExposed(); }));
        // Laid out at its width, the bands' height is known: the view takes it, and is drawn so.
        ASSERT_TRUE(framesDrawn(&view));
        view.resize(620, int(root->implicitHeight()) + 1);
        ASSERT_TRUE(framesDrawn(&view));

        // The variable names an existing folder, as saving creates none; unset or empty, no
        // picture is written.
        if (const QByteArray shots = qgetenv("QB_SCREENSHOTS"); !shots.isEmpty())
            view.grabWindow().save(QString::fromLocal8Bit(shots) + QStringLiteral("/pipeline-bands-%1.png").arg(name));

        // The end of the help, scrolled to: the quote and the rule.
        if (QQuickItem* flick = named(root, QStringLiteral("helpScroll")).value(0)) {
            // The furthest scroll position: content 500 high in a view of 200 gives 300.
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
            ASSERT_TRUE(framesDrawn(&view));
            if (const QByteArray shots = qgetenv("QB_SCREENSHOTS"); !shots.isEmpty())
                view.grabWindow().save(QString::fromLocal8Bit(shots) + QStringLiteral("/pipeline-help-end-%1.png").arg(name));
        }

        // What the eye should find.
        const QList<QQuickItem*> labels = named(root, QStringLiteral("labelTitle"));
        QStringList titles;
        for (QQuickItem* label : labels)
            titles << label->property("text").toString();
        // A whole title must match, including the invisible isolate characters around the inserted
        // name.
        EXPECT_TRUE(titles.contains(QStringLiteral("No variable is called “\u2068nosuch\u2069”."))) << titles.join('|').toStdString() << shown.size();
        EXPECT_TRUE(titles.contains(QStringLiteral("\u2068shout\u2069 runs on ↩"))) << titles.join('|').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("→ $\u2068title\u2069"))) << titles.join('|').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("→ the clipboard, an item per paste")));

        const QList<QQuickItem*> values3 = named(root, QStringLiteral("bandValue"));
        ASSERT_FALSE(values3.isEmpty());
        EXPECT_EQ(values3.front()->property("lineCount").toInt(), 3);
        EXPECT_TRUE(shownText(values3.front()).endsWith(QStringLiteral("…")));

        const QList<QQuickItem*> paragraphs = named(root, QStringLiteral("markdownParagraph"));
        ASSERT_FALSE(paragraphs.isEmpty());
        EXPECT_TRUE(shownText(paragraphs.front()).contains(QStringLiteral("<b>x</b>")))
            << shownText(paragraphs.front()).toStdString();
        QStringList markers;
        for (QQuickItem* marker : named(root, QStringLiteral("markdownMarker")))
            markers << marker->property("text").toString();
        EXPECT_EQ(markers, (QStringList{"3.", "4."}));
        // An exact count of visible hints, so one added or lost for the destination query fails
        // here.
        EXPECT_EQ(named(root, QStringLiteral("hint")).size(), 5);

    }
}

} // namespace
