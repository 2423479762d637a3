#pragma once
// The project a user starts with "p.dash -runmode -connect" in the tests of
// an end during the start: everything that the connect would set going is
// in it, each leaving a trace the test can see.
// - a UDP interface to the test's peer on 127.0.0.1;
// - a clock that sends "#7" ten times a second from the connect on;
// - console recording into "cons.txt" and a file recorder into "rec.csv",
//   both of which the connect starts anew (the old text gone);
// - a lookup table read from "t.lut" when the run page compiles the inputs,
//   right before the connect;
// - `leds` LEDs spaced over the sheet, so that the load takes its time.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "test_loopback.h"

#include <gtest/gtest.h>

#include <string>

// What was in the recorder's and the console's files before the start.
inline std::string OldRecorderRows()
{
    std::string rows = "sep=;\n--- 01.02.2026 10:00.00 ---\n";
    for (int i = 1; i <= 100; ++i)
        rows += std::to_string(i) + ";" + std::to_string(i * 3) + "\n";
    return rows;
}
inline const std::string OldConsoleText = "--- 01.02.2026 10:00.00 ---\nalter Text\n";
inline const std::string LookupTable = "0 0\n10 100\n";

inline std::string StartProject(int localPort, int peerPort, int leds)
{
    std::string text = "DWGENERAL\n"
                       "consoleActive true\n"
                       "consoleRecActive true\n"
                       "consoleRecFile \"cons.txt\"\n" +
                       UdpInterfaceSection(localPort, peerPort) +
                       "DWSHEET\n"
                       "name \"Start\"\n"
                       "DWFILEREC\n"
                       "source \"#5\"\n"
                       "file \"rec.csv\"\n"
                       "csvfile true\n"
                       "DWCLOCK\n"
                       "inSource \"#5+1\"\n"
                       "outSource \"#7\"\n"
                       "position x=0 y=100\n"
                       "interval 0,1\n"
                       "DWLUT\n"
                       "denom \"Kurve\"\n"
                       "filename \"t.lut\"\n"
                       "position x=0 y=200\n";
    text.reserve(text.size() + std::size_t(leds) * 60);
    for (int i = 0; i < leds; ++i)
        text += "DWLED\nsource \"kurve(#" + std::to_string(1 + i % 900) +
                ")\"\nposition x=" + std::to_string(200 + i % 100 * 40) +
                " y=" + std::to_string(i / 100 * 40) + "\nsize x=30 y=30\n";
    return text;
}

// Writes the settings (point as decimal separator), `project` as "p.dash"
// and the recorder's and the console's old files into the program's folder,
// before anything watches it.
inline bool WriteProjectAndOldFiles(const Program &app, const std::string &project)
{
    return app.Write(QStringLiteral("dashwerk.settings"), PointSettings) &&
           app.Write(QStringLiteral("p.dash"), project) &&
           app.Write(QStringLiteral("rec.csv"), OldRecorderRows()) &&
           app.Write(QStringLiteral("cons.txt"), OldConsoleText);
}

// The same with the start project and its lookup table.
inline bool WriteStartFiles(const Program &app, int localPort, int peerPort, int leds)
{
    return WriteProjectAndOldFiles(app, StartProject(localPort, peerPort, leds)) &&
           app.Write(QStringLiteral("t.lut"), LookupTable);
}

// The arguments of the start: the project, the run page, connect.
inline QStringList StartArgs()
{
    return {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")};
}

// After an end that came before the connect's recordings (a close or a
// signal during the start): the program ended with status 0, no datagram
// reached the peer, neither recording's file was opened and both keep their
// old text, and the settings were written.
inline void ExpectNothingStartedAfterTheEnd(Program &app, FolderEvents &files, UdpPeer &peer)
{
    const std::string err = app.Errors();
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(app.Proc.exitCode(), 0) << err;
    peer.Drain();
    files.Drain();
    EXPECT_TRUE(peer.Got.empty()) << "a datagram after the close: " << peer.Got.front();
    EXPECT_FALSE(files.Any(IN_OPEN, "rec.csv")) << "the recorder started after the close";
    EXPECT_FALSE(files.Any(IN_OPEN, "cons.txt")) << "console recording after the close";
    EXPECT_TRUE(app.Read(QStringLiteral("rec.csv")) == OldRecorderRows())
        << "the recorder's rows are gone";
    EXPECT_EQ(app.Read(QStringLiteral("cons.txt")), OldConsoleText);
    EXPECT_TRUE(files.Any(IN_MOVED_TO, "dashwerk.settings")) << "no settings written";
}
