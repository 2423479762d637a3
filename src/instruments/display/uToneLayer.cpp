/*
 * Provides the tone output behind ToneLayer(). It uses a layer installed with SetToneLayer, or
 * else one built on first use. That built-in layer drives the Linux console speaker or, failing
 * that, plays a square wave on the default audio output. Sound takes a divisor of ToneClock, where
 * 0 means silence, and ToneDivisor turns a frequency into such a divisor. The console is probed
 * once, on the first Sound. An audio sink is created only when no console answers, and is then
 * reused.
 */
#include "instruments/display/uToneLayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

// An endless square wave of 16-bit mono samples.
class TSquareWave : public QIODevice
{
public:
    TSquareWave(int sampleRate, QObject *parent) : QIODevice(parent), Rate(sampleRate)
    {
        open(QIODevice::ReadOnly);
    }
    void SetFrequency(double f)
    {
        // A non-positive frequency gives HalfPeriod 0, which makes readData write silence. At
        // 44100 Hz a 440 Hz tone has a half period of about 50.1 samples. Resetting Phase starts
        // each tone on the high half.
        HalfPeriod = f > 0 ? Rate / (2.0 * f) : 0;
        Phase = 0;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Only whole samples are filled; an odd last byte is left unwritten and not counted.
        const qint64 n = maxSize / qint64(sizeof(std::int16_t));
        for (qint64 i = 0; i < n; ++i) {
            std::int16_t s = 0;
            if (HalfPeriod > 0) {
                s = Phase < HalfPeriod ? Amplitude : -Amplitude;
                Phase += 1;
                // Subtracting rather than zeroing keeps the fractional phase, so a non-integer
                // half period still averages to the right pitch.
                if (Phase >= 2 * HalfPeriod)
                    Phase -= 2 * HalfPeriod;
            }
            std::memcpy(data + i * qint64(sizeof s), &s, sizeof s);
        }
        return n * qint64(sizeof(std::int16_t));
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    // Reporting data as always available keeps the sink pulling from this endless source.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

private:
    static constexpr std::int16_t Amplitude = 6000;
    const int Rate;
    double HalfPeriod = 0;
    double Phase = 0;
};

class TSystemToneLayer : public TToneLayer
{
public:
    ~TSystemToneLayer() override
    {
        // Silences the speaker before closing the console descriptor.
        if (Console >= 0) {
            (void)::ioctl(Console, KIOCSOUND, 0);
            ::close(Console);
        }
    }

    void Sound(unsigned divisor) override
    {
        if (!Probed)
            Probe();
        if (Console >= 0) {
            (void)::ioctl(Console, KIOCSOUND, static_cast<unsigned long>(divisor));
            return;
        }
        PlayAudio(divisor);
    }

private:
    // A console whose tone generator answers.
    void Probe()
    {
        Probed = true;
        // The first device that opens and accepts a silent KIOCSOUND 0 is kept; the others are
        // closed again. O_NONBLOCK keeps the open from waiting.
        for (const char *dev : {"/dev/tty0", "/dev/vc/0", "/dev/console"}) {
            const int fd = ::open(dev, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                continue;
            if (::ioctl(fd, KIOCSOUND, 0) == 0) {
                Console = fd;
                return;
            }
            ::close(fd);
        }
    }

    void PlayAudio(unsigned divisor)
    {
        // Divisor 0 stops a running sink but never creates one.
        if (divisor == 0) {
            if (Sink)
                Sink->stop();
            return;
        }
        if (!Sink && !CreateSink())
            return;
        // The sink is stopped and restarted so the new frequency starts from phase 0.
        Sink->stop();
        Wave->SetFrequency(double(ToneClock) / double(divisor));
        Sink->start(Wave);
    }

    bool CreateSink()
    {
        // After a device or format failure, later calls do not retry. A missing application object
        // is not recorded, so that case is tried again on the next call.
        if (AudioFailed || !QCoreApplication::instance())
            return false;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            AudioFailed = true;
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        // The wave writes only 16-bit mono samples, so any other preferred format disables audio.
        if (format.sampleFormat() != QAudioFormat::Int16 || format.channelCount() != 1) {
            AudioFailed = true;
            return false;
        }
        // Both belong to the application object, so they go before it does.
        Sink = new QAudioSink(device, format, QCoreApplication::instance());
        Wave = new TSquareWave(format.sampleRate(), QCoreApplication::instance());
        return true;
    }

    bool Probed = false;
    bool AudioFailed = false;
    int Console = -1;
    QPointer<QAudioSink> Sink;
    QPointer<TSquareWave> Wave;
};

TToneLayer *Installed = nullptr;

TToneLayer &SystemLayer()
{
    static TSystemToneLayer layer;
    return layer;
}

} // namespace

TToneLayer &ToneLayer()
{
    return Installed ? *Installed : SystemLayer();
}

void SetToneLayer(TToneLayer *layer)
{
    Installed = layer;
}

unsigned ToneDivisor(int frequency)
{
    // Only the low 16 bits of the frequency are used. 65536 + 440 acts as 440, 65536 acts as 0
    // (silence), and -1 becomes 65535.
    const unsigned f = static_cast<unsigned>(frequency) & 0xFFFFu;
    return f == 0 ? 0 : ToneClock / f;
}
