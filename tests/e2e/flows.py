"""What a caller does in the door, step by step, with the checks of each screen on the way
(rows and columns from 1, colours as PC colour numbers)."""

MENU_PROMPT = "Enter Your Command? "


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
    test.assertEqual(caller.colour(*caller.find("RACELOT Version")), (12, 0))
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
        # The text after the key letter is yellow on red.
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


def quit_to_bbs(test, caller, bbs="Test BBS"):
    """Q: the closing screen, then the door's goodbye; the door ends with exit code 0."""
    caller.type("Q")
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
