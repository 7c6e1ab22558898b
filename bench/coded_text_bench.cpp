// The cost of the door's screens: full 23-row screens of coded colour text turned into ANSI bytes
// by ShowText and sent to a recording link, with and without interpreting them in a screen model
// the way the caller's terminal and the sysop's local screen do.
#include "door/terminal/show_text_internal.h"
#include "door/testing/test_door.h"
#include "platform/screen/screen_model.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// A busy screen: every row carries several runs, dim and blinking ones among them.
const std::array<std::string, 23> kScreen = {
    "          {R{ace {D{ay at the `Downs`  -  *{today's card{  -  %}POST TIME}",
    "  }#}  ~Horse~              @Owner@            *`Last finish`        ^Odds^  ",
    "  }1}  Flying Fortune     Ann Smith        Won going away      }3}/1  ",
    "  }2}  Dust Devil         Bob Jones        *^Faded late^          }5}/1  ",
    "  }3}  Midnight Express   Cal Brown        Led to the stretch  }2}/1  ",
    "  }4}  Lucky Penny        Dee White        *@Closed well@          }9}/1  ",
    "  }5}  Thunder Road       Eve Black        %^Broke down^           }7}/1  ",
    "  *~-------------------------------------------------------------------~  ",
    "  You have {$1,250{ on hand and may bet up to {$1,000{ on this race.     ",
    "  `Track:` *`fast`    @Distance:@ *@six furlongs@    |Weather:| *|clear|    ",
    "  }P}lay a race   }B}uy a horse   }S}cores   }I}nstructions   }Q}uit    ",
    "  ^Enter the horse's number^ (*}1-5}) and your bet (*}max $1000})      ",
    "  *{Hint:{ a {long shot{ pays more but wins less often.                  ",
    "  %*^Warning:^ the track is wet and the odds have changed.              ",
    "  ~Race~ `number` @seven@ ^of^ |ten| {today{ }for} *~you~ *`and` *@the@ *^BBS^ ",
    "  The crowd roars as the gates open and the horses break together.      ",
    "  }1} ~>>>>>>>>>>>>>>>>>>>>>>>>>~                                          ",
    "  }2} `>>>>>>>>>>>>>>>>>>>>>`                                              ",
    "  }3} @>>>>>>>>>>>>>>>>>>>>>>>>>>>>>@                                      ",
    "  }4} ^>>>>>>>>>>>>>>>>>>^                                                 ",
    "  }5} |>>>>>>>>>>>>>>>>>>>>>>>>|                                           ",
    "  And the winner is... %{Midnight Express{!  Paid {$2.00{ to win.         ",
    "  Do you want to play again <*}Y}/*}N}> ?                                  ",
};

std::size_t ScreenTextBytes() {
  std::size_t bytes = 0;
  for (const std::string& line : kScreen) {
    bytes += line.size();
  }
  return bytes;
}

void ShowScreen(door::Door& door) {
  for (std::size_t row = 0; row < kScreen.size(); ++row) {
    door::ShowText(door, kScreen[row], 7, 0, 0, 0, static_cast<int>(row) + 1, 1, 0, 0, 0, 1);
  }
}

// ShowText alone: coded text to ANSI bytes on the link, no local screen.
void BM_EncodeScreen(benchmark::State& state) {
  door::testing::TestDoor t;
  t.session.terminal.LocalDisplay = false;
  std::size_t sent = 0;
  for (auto _ : state) {
    t.link.sent.clear();
    ShowScreen(t.door);
    sent += t.link.sent.size();
    benchmark::DoNotOptimize(t.link.sent.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenTextBytes()));
  state.counters["sent_bytes_per_screen"] =
      static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EncodeScreen);

// The caller's side: the bytes sent for a screen interpreted by a screen model.
void BM_EncodeAndInterpretScreen(benchmark::State& state) {
  door::testing::TestDoor t;
  t.session.terminal.LocalDisplay = false;
  platform::ScreenModel terminal;
  for (auto _ : state) {
    t.link.sent.clear();
    ShowScreen(t.door);
    terminal.Write(t.link.sent);
    benchmark::DoNotOptimize(terminal.Generation());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenTextBytes()));
}
BENCHMARK(BM_EncodeAndInterpretScreen);

// A remote session as it runs: the link and the local mirror in the headless console's model.
void BM_ShowScreenWithLocalMirror(benchmark::State& state) {
  door::testing::TestDoor t;
  t.door.screen().SetWindow(23);
  for (auto _ : state) {
    t.link.sent.clear();
    ShowScreen(t.door);
    benchmark::DoNotOptimize(t.door.screen().Generation());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenTextBytes()));
}
BENCHMARK(BM_ShowScreenWithLocalMirror);

} // namespace

BENCHMARK_MAIN();
