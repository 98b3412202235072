// Enter or a double click on a list entry plays it as Play file does: real
// events on the list widget, a recording fake player.
#include "playback_fixture.h"

#include <QListWidget>
#include <QtTest/QTest>

using namespace playertest;

TEST_F(PlaybackTest, EnterAndDoubleClickOnAnEntryPlayItAsPlayFileDoes)
{
    enum class How { Enter, Return, DoubleClick };
    struct Case {
        How how;
        int index;
        const char* name;
    } cases[] = {{How::Enter, 1, "t1.mp3"}, {How::Return, 2, "t2.mp3"}, {How::DoubleClick, 0, "t0.mp3"}};
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", "Song one"}, {"t2.mp3", ""}});
        auto* list = qobject_cast<QListWidget*>(gui::widget(hwndList));
        ASSERT_TRUE(list);
        for (const Case& c : cases) {
            select(c.index);
            list->setFocus();
            const QPoint at = list->visualItemRect(list->item(c.index)).center();
            switch (c.how) {
            case How::Enter: QTest::keyClick(list, Qt::Key_Enter); break;
            case How::Return: QTest::keyClick(list, Qt::Key_Return); break;
            case How::DoubleClick:
                // A double click arrives as a click, then the second press.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                break;
            }
            ASSERT_EQ(nextStart(), c.name);
            EXPECT_TRUE(enabled(ID_STOP));
            EXPECT_TRUE(WinIsWindowVisible(hwndMain)) << "Enter must not end the dialog";
            press(ID_STOP);
        }
        idle(200);
        EXPECT_EQ(started().size(), 3u);
    });
}
