"""The user's hands: pointer and keyboard events put into the X server through XTest (xdotool without
a target window, which sends nothing to a window directly), exactly as a real device's would arrive."""

import subprocess


class XInput:
    def __init__(self, env):
        self._env = env

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self._env, check=True, capture_output=True)

    def move(self, x, y):
        self._xdotool("mousemove", str(int(x)), str(int(y)))

    def click(self, x, y, button=1, count=1):
        self.move(x, y)
        self._xdotool("click", "--repeat", str(count), "--delay", "80", str(button))

    def double_click(self, x, y):
        self.click(x, y, count=2)

    def drag(self, start, end, steps=12):
        """Presses at `start`, moves in steps to `end` and lets go, as a hand drags."""
        self.move(*start)
        self._xdotool("mousedown", "1")
        (x0, y0), (x1, y1) = start, end
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        self._xdotool("mouseup", "1")

    def wheel(self, x, y, clicks):
        """Turns the wheel over (x, y): positive clicks scroll up (zoom in), negative down."""
        self.move(x, y)
        button = "4" if clicks > 0 else "5"
        self._xdotool("click", "--repeat", str(abs(clicks)), "--delay", "40", button)

    def key(self, *combos):
        """Presses keys by X names, chords joined with '+': key("ctrl+comma"), key("Return")."""
        self._xdotool("key", "--delay", "60", *combos)

    def type(self, text):
        """Types text as a keyboard does, a key press per character."""
        self._xdotool("type", "--delay", "30", "--", text)
