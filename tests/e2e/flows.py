"""What a caller does in the door, step by step, with the checks of each screen on the way
(rows and columns from 1, colours as PC colour numbers)."""

MENU_PROMPT = "Enter Your Command? "
TITLE_COLOURS = [(4, 9), (5, 9), (6, 9), (7, 14), (8, 14), (9, 14), (10, 13), (11, 9), (13, 12),
                 (14, 9), (15, 11), (16, 13), (17, 15), (18, 9)]


def centred_column(text):
    """The column of a centred text: the free width divided by 2 (at least 1)."""
    free = 80 - len(text)
    return free // 2 if free >= 2 else 1


def through_title(test, caller, timeout=15.0):
    """From the door's start to the title screen's pause, answering the colour question if it
    comes (Y), then Enter."""
    caller.wait_until(lambda: "Press (ENTER) to Continue" in caller.text()
                      or "Do you want to turn on the ANSI Color" in caller.text(),
                      "the title screen", timeout)
    caller.colour_asked = "Do you want to turn on the ANSI Color" in caller.text()
    if caller.colour_asked:
        caller.type("Y")
        caller.wait_for("PRESENTS")
        caller.wait_for("Press (ENTER) to Continue")
    test.assertEqual(caller.row(13).strip(), "RACELOT Version 1.0")
    test.assertEqual(caller.find("RACELOT Version")[1], centred_column("RACELOT Version 1.0"))
    test.assertEqual(caller.find("PRESENTS")[1], centred_column("PRESENTS"))
    # The title rows' colours: the logo in bright blue and yellow, the rule, PRESENTS, the name
    # and version, the five lines under it.
    for row, colour in TITLE_COLOURS:
        line = caller.row(row)
        col = len(line) - len(line.lstrip()) + 1
        test.assertEqual(caller.colour(row, col), (colour, 0), f"title row {row}")
    check_press_enter(test, caller)
    caller.type("\r")


def check_press_enter(test, caller):
    """The pause line stands centred on row 23."""
    line = caller.row(23)
    test.assertEqual(line.strip(), "Press (ENTER) to Continue", caller.text())
    text = " Press (ENTER) to Continue "
    test.assertEqual(line.find(text) + 1, centred_column(text), "not centred:\n" + line)


def through_payday(test, caller):
    caller.wait_for("Good news! Today was payday.")
    caller.wait_for("Press (ENTER) to Continue")
    row, col = caller.find("Good news! Today was payday.")
    test.assertEqual(row, 9)
    test.assertEqual(caller.colour(row, col), (14, 0))
    test.assertEqual(caller.find("So you cash your $1000 check")[0], 11)
    caller.wait_for("Press (ENTER) to Continue")
    caller.type("\r")


def at_main_menu(test, caller):
    """Waits for the main menu and checks its box, items and prompt."""
    caller.wait_until(lambda: MENU_PROMPT in caller.row(20), "the main menu prompt")
    test.assertEqual(caller.at(20, 30, len(MENU_PROMPT)), MENU_PROMPT)
    test.assertEqual(caller.row(3).strip(), "RACELOT Version 1.0")
    test.assertEqual(caller.colour(*caller.find("RACELOT Version")), (14, 0))
    # The double-line box from (9, 25) to (18, 53), white on red, with its title.
    test.assertEqual(caller.at(9, 25, 1), "╔")
    test.assertEqual(caller.at(18, 53, 1), "╝")
    test.assertEqual(caller.colour(9, 25), (15, 4))
    test.assertIn("Main Menu", caller.row(9))
    items = ["Play RACELOT", "Buy a Race Horse", "View Scores", "Instructions", "About RACELOT",
             "Quit to BBS"]
    for offset, item in enumerate(items):
        test.assertEqual(caller.at(11 + offset, 32, len(item)), item, caller.text())
        # The key letter stands out in bright white; the rest is yellow on red.
        test.assertEqual(caller.colour(11 + offset, 32), (15, 4))
        test.assertEqual(caller.colour(11 + offset, 33), (14, 4))


def view_scores(test, caller, name, cash):
    """V: the scoreboard with the caller's own name, proper-cased, at rank 1."""
    caller.type("V")
    caller.wait_for("RACELOT Top Ten Scores")
    caller.wait_for("Press (ENTER) to Continue")
    rank1 = caller.row(4)
    test.assertEqual(rank1[10:14], " 1. ", caller.text())
    test.assertEqual(rank1[14:14 + len(name)], name, caller.text())
    test.assertEqual(rank1[56:66].split(), [str(cash)], caller.text())
    test.assertEqual(caller.colour(4, 12), (12, 0))
    caller.type("\r")
    at_main_menu(test, caller)


def quit_to_bbs(test, caller, bbs="Test BBS", sysop=None):
    """Q: the closing screen, then the door's goodbye; the door ends with exit code 0 (the door
    runs in the `sysop` pane when there is one)."""
    caller.type("Q")
    if sysop is not None:
        code = sysop.exit_code(15.0, pump=caller.pump)
        caller.pump(0.3)
    else:
        code = caller.wait_exit(15.0)
    test.assertEqual(code, 0)
    text = caller.plain_received()
    test.assertIn("Updating Scoreboard!", text)
    test.assertIn("Thank you for using RACELOT", text)
    test.assertIn(f"Please wait while {bbs} reloads.", text)
    # Centred for an ANSI caller.
    row, col = caller.find("Thank you for using RACELOT")
    test.assertEqual(col, centred_column("Thank you for using RACELOT"), caller.text())
    # In yellow, unless colour was off when the BBS handed the caller over: the leaving sequence
    # puts the caller's own setting back before the goodbye.
    colour = (7, 0) if getattr(caller, "colour_asked", False) else (14, 0)
    test.assertEqual(caller.colour(row, col), colour)


# -- the track -------------------------------------------------------------------------------------

HORSE_PROMPT = "Enter your Horse number <1-5> (@=Quit) ? "
PLAY_AGAIN = "Do you want to play again <Y/N> ? "
UNPLACED = {1: "GaveItAway", 2: "Wide Turn", 3: "No Rally", 4: "Tire Early", 5: "No Threat"}
PLACED = ["Big Win", "SecondBest", "Easy Third"]


def read_card(test, caller):
    """The race card once the official program is up: race number, distance, odds and runners
    (name, owner, last finish, wins as shown)."""
    caller.wait_until(lambda: HORSE_PROMPT in caller.row(22), "the horse prompt")
    test.assertEqual(caller.at(22, 1, len(HORSE_PROMPT)), HORSE_PROMPT)
    test.assertIn("OFFICIAL PROGRAM", caller.row(12))
    card = {"race": int(caller.at(12, 3, 10).split("#")[1].split()[0]),
            "distance": caller.at(12, 72, 6), "track": caller.at(4, 12, 6),
            "cash": int(caller.at(8, 59, 20).split()[0]), "odds": {}, "runners": {}}
    test.assertIn(card["distance"], ("1 Mile", "6 Furl", "5 Furl"))
    test.assertEqual(caller.at(6, 12, 6), card["distance"])
    test.assertIn(card["track"], (" FAST!", " WET! ", "SLOPPY"))
    test.assertEqual(caller.at(8, 13, 1 + len(str(card["race"])) + 1), f"# {card['race']}")
    for k in range(1, 6):
        shown = caller.at(3 + k, 6, 3)
        test.assertRegex(shown, r"^1/[1-9]$", caller.text())
        card["odds"][k] = int(shown[2])
        line = caller.row(15 + k)
        test.assertEqual(line[:6], f"│ {k} │ ", caller.text())
        test.assertEqual(line[74:78], f"1/{card['odds'][k]} ")
        # Each entry line on its own background: blue, green, cyan, red, magenta.
        test.assertEqual(caller.colour(15 + k, 7), (15, k))
        card["runners"][k] = {"name": line[6:26], "owner": line[29:49],
                              "last": line[53:63], "wins": line[66:71]}
    names = [r["name"] for r in card["runners"].values()]
    test.assertEqual(len(set(names)), 5, "a horse runs twice in one race")
    return card


def bet_and_watch(test, caller, card, horse, bet, user_name="JOHN SMITH", typed=False):
    """Bets `bet` on `horse` (unless the caller has `typed` both already), watches the race to
    the end and checks the settlement against the odds shown. Returns the result: winner, the
    first three, amount won, cash."""
    if not typed:
        caller.type(f"{horse}\r")
        caller.wait_for("Enter your Wager $<1 -")
        caller.type(f"{bet}\r")
        caller.wait_for("The horses are at the post!")
    caller.wait_until(lambda: PLAY_AGAIN in caller.row(19), "the play-again question", 60.0)
    winner_line = caller.at(8, 21, 35)
    test.assertTrue(winner_line.startswith("And THE WINNER Racelot: Horse #"), caller.text())
    winner = int(winner_line[len("And THE WINNER Racelot: Horse #")])
    places = []
    for p in range(1, 4):
        shown = caller.at(3 + p, 27, 26)
        test.assertEqual(shown[0], "#", caller.text())
        k = int(shown[1])
        test.assertIn(card["runners"][k]["name"].rstrip(), shown, caller.text())
        places.append(k)
    test.assertEqual(places[0], winner)
    test.assertEqual(len(set(places)), 3)
    won_shown = int(caller.at(6, 66, 13).split()[0])
    cash_shown = int(caller.at(8, 59, 20).split()[0])
    if winner == horse:
        won = bet + card["odds"][horse] * bet
        if card["runners"][horse]["owner"] == user_name.ljust(20)[:20]:
            won *= 2
        cash = card["cash"] + won
        test.assertIn("You WIN!", caller.row(15))
    else:
        won = 0
        cash = card["cash"] - bet
        test.assertIn("You LOSE!", caller.row(15))
    test.assertEqual(won_shown, won, caller.text())
    test.assertEqual(cash_shown, cash, caller.text())
    # The finished horses stand in column 77 of their lanes.
    for k in places:
        test.assertEqual(caller.at(11 + 2 * k, 77, 1), "π", caller.text())
    return {"winner": winner, "places": places, "won": won, "cash": cash}


def expected_stable(card, result):
    """name -> (last finish, wins) of the five runners after the settlement."""
    records = {}
    for k, runner in card["runners"].items():
        wins = int(runner["wins"].split()[0]) if runner["wins"].split() else 0
        last = UNPLACED[k]
        if k == result["winner"]:
            wins = 1 if wins + 1 >= 9999 else wins + 1
        if k in result["places"]:
            last = PLACED[result["places"].index(k)]
        records[runner["name"]] = (last, wins)
    return records


def stable_records(path):
    """The stable file as (name, owner, last finish, wins text) per record."""
    return stable_records_of(path.read_bytes())


def stable_records_of(data):
    assert len(data) % 55 == 0, f"stable file of {len(data)} bytes is torn"
    out = []
    for i in range(0, len(data), 55):
        r = data[i:i + 55].decode("cp437")
        out.append((r[:20], r[20:40], r[40:50], r[50:55]))
    return out
