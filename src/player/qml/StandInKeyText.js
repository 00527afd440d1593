// Stand-in until the shared key-text function of the interface module is in place:
// turns the key glyphs of a shortcut ("⌘↩") into the names shown here ("Ctrl+Enter").
.pragma library

const names = { "⌘": "Ctrl", "⌥": "Alt", "⌃": "Meta", "⇧": "Shift", "↩": "Enter", "⌫": "Backspace", "⎋": "Esc" };

function keyText(glyphs) {
    return Array.from(glyphs).map(glyph => names[glyph] || glyph.toUpperCase()).join("+");
}
