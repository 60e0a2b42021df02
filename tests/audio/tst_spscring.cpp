#include "audio/spscring.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// The lock-free ring between a stream's decoder thread and the mixer.
class TestSpscRing : public QObject {
    Q_OBJECT

private slots:
    void carriesEverythingInOrder();
};

// A producer and a consumer on two threads, in uneven chunks: every item arrives once, in order,
// and a write never takes more than it was given, however much the consumer frees meanwhile.
void TestSpscRing::carriesEverythingInOrder()
{
    constexpr std::uint32_t kCount = 500'000;
    audio::SpscRing<std::uint32_t> ring(1024);
    std::atomic<bool> tookTooMuch { false };
    std::thread producer([&ring, &tookTooMuch] {
        std::uint32_t next = 0;
        std::size_t chunk = 1;
        while (next < kCount) {
            // Exactly as many items as offered, so reading past them is caught by the sanitizer.
            std::vector<std::uint32_t> items(std::min<std::size_t>(chunk, kCount - next));
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i] = next + static_cast<std::uint32_t>(i);
            std::size_t done = 0;
            while (done < items.size()) {
                const std::size_t written = ring.write(items.data() + done, items.size() - done);
                if (written > items.size() - done)
                    tookTooMuch = true;
                done += written;
            }
            next += static_cast<std::uint32_t>(items.size());
            chunk = chunk % 700 + 13;
        }
    });
    std::uint32_t expected = 0;
    bool inOrder = true;
    while (expected < kCount) {
        const std::size_t available = ring.readable();
        for (std::size_t i = 0; i < available; ++i)
            inOrder = inOrder && ring.at(i) == expected + i;
        ring.skip(available);
        expected += static_cast<std::uint32_t>(available);
    }
    producer.join();
    QVERIFY(!tookTooMuch);
    QVERIFY(inOrder);
    QCOMPARE(expected, kCount);
    QCOMPARE(ring.readable(), 0u);
}

QTEST_APPLESS_MAIN(TestSpscRing)
#include "tst_spscring.moc"
