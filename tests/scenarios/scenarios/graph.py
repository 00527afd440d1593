"""The knowledge graph of three videos whose briefs name the same people and things: briefs made in the
application through a provider, the Graph page clicked with the pointer, an entity's mentions across the
videos, and a jump from one of them to its moment in its video."""
import os
import re
import time

from harness import entry
from harness.controlsbar import shown_seconds
from harness.media import make_video, write_subtitles
from harness.opening import open_through_the_dialog

from .provider_keys import enter_key, settings_page

# What the provider finds in a transcript: each name wherever a line of it says it.
ENTITIES = [("Ada Lovelace", "person"), ("Analytical Engine", "product"), ("Charles Babbage", "person")]

# Each video's subtitles: Ada Lovelace is said in all three, at a time of each video's own.
VIDEOS = {
    "engines-one": [(0, 3, "Welcome to the first part."), (6, 9, "Ada Lovelace wrote the first program."),
                    (14, 17, "The Analytical Engine was never built.")],
    "engines-two": [(0, 3, "Welcome back."), (12, 15, "Ada Lovelace saw more than arithmetic."),
                    (16, 19, "Charles Babbage designed the Analytical Engine.")],
    "engines-three": [(0, 3, "The last part."), (9, 12, "Ada Lovelace and her notes."),
                      (13, 16, "Charles Babbage kept on drawing.")],
}

# Short, so that the videos have played to their end and cost nothing while their briefs are made; the
# jump is judged however late after it the scenario looks, up to the video's end.
VIDEO_SECONDS = 20


def store_a_key(s, key):
    """Types a provider's key into Settings and saves it, as a new user does before asking for a brief."""
    s.click(name="Settings", role="push button")
    enter_key(s, settings_page(s), "OpenAI", key)
    s.press("Escape")
    s.wait_gone(name="Key saved to keyring")


def synthesis_requests(provider):
    return [r for r in provider.requests if "research brief" in str(r[2])]


def brief_the_open_video(s, provider, title):
    """Transcribes the open video from its subtitle file and has its brief made."""
    s.click(name="Transcript", role="page tab")
    s.click(name="Transcribe", role="push button")
    # Read from the subtitle file beside the video: its lines are the transcript.
    s.expect_text("^3 segments$")
    s.expect_text(f"^{re.escape(VIDEOS[title][1][2])}$")
    s.click(name="Brief", role="page tab")
    asked = len(synthesis_requests(provider))
    s.click(name="Generate Brief", role="push button")
    s.wait_until(lambda: len(synthesis_requests(provider)) > asked, f"the brief of {title} to be asked for")
    s.expect_text(rf"^A short brief of {title}\.")
    s.wait_for(name="Regenerate", role="push button", enabled=True)


# The drawing's colour of a person's node, and how far a drawn pixel may be from it (edges of the circle
# blend into the background).
PERSON = (0x4F, 0xC3, 0xF7)


def drawn_nodes(pixels, colour, tolerance=24):
    """The circles of one colour in a picture of the drawing, as (pixel count, middle x, middle y), the
    largest first: a node's circle grows with its mentions."""
    def near(x, y):
        return all(abs(a - b) <= tolerance for a, b in zip(pixels.rgb_at(x, y), colour))
    seen = set()
    circles = []
    for y in range(pixels.height):
        for x in range(pixels.width):
            if (x, y) in seen or not near(x, y):
                continue
            seen.add((x, y))
            stack, members = [(x, y)], []
            while stack:
                px, py = stack.pop()
                members.append((px, py))
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < pixels.width and 0 <= ny < pixels.height and (nx, ny) not in seen and near(nx, ny):
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            circles.append((len(members), sum(m[0] for m in members) // len(members),
                            sum(m[1] for m in members) // len(members)))
    return sorted(circles, reverse=True)


def largest_person_on_screen(s):
    """Where the largest person's node is drawn, once the drawing has stopped moving. The page's nodes are
    on the accessibility bus by name, but the web engine does not move their places with the layout, so
    the circle is found where it is drawn."""
    drawing = s.wait_for(name="Graph drawing")
    region = drawing.extents
    last = [None]

    def still():
        now = s.screen.grab(region)
        was, last[0] = last[0], now
        return was is not None and not now.differs_from(was, threshold=0)
    s.wait_until(still, "the drawing to stop moving")
    circles = drawn_nodes(last[0], PERSON)
    assert circles, "no person's node is drawn"
    _, x, y = circles[0]
    return region[0] + x, region[1] + y


def mentions(s):
    return s.find_all(name="Jump to this moment", role="push button")


@entry("a_node_clicked_shows_its_mentions_and_jumps_to_one")
def a_node_clicked_shows_its_mentions_and_jumps_to_one(s):
    s.skip_onboarding()
    provider = s.provider()
    provider.entities = ENTITIES
    paths = {}
    for title, cues in VIDEOS.items():
        paths[title] = make_video(os.path.join(s.home, "Documents", f"{title}.mp4"), seconds=VIDEO_SECONDS)
        write_subtitles(os.path.join(s.home, "Documents", f"{title}.srt"), cues)
    s.app.start()

    with s.step("store an OpenAI key in Settings"):
        store_a_key(s, "sk-scenario-graph-key")

    for title, path in paths.items():
        with s.step(f"open {title}, transcribe it from its subtitles and make its brief"):
            open_through_the_dialog(s, path)
            s.wait_for(name=title, role="label")
            brief_the_open_video(s, provider, title)

    with s.step("regenerate the last video's brief"):
        asked = len(synthesis_requests(provider))
        s.click(name="Regenerate", role="push button")
        s.wait_until(lambda: len(synthesis_requests(provider)) > asked, "the new brief to be asked for")
        s.wait_for(name="Regenerate", role="push button", enabled=True)

    with s.step("open the graph of all videos and click Ada Lovelace's node with the pointer"):
        s.click(name="Graph", role="push button")
        s.click(name="Scope", role="push button")
        s.click(name="All Videos")
        s.wait_for(name="Analytical Engine", role="push button", within=s.wait_for(name="Graph drawing"))
        # Ada Lovelace is said in all three videos: hers is the largest of the people's nodes.
        x, y = largest_person_on_screen(s)
        s.screenshot("graph")
        s.input.click(x, y)
        s.wait_until(lambda: len(mentions(s)) > 0, "the entity panel's mentions")
        s.screenshot("entity-panel")

    with s.step("the panel lists one mention a video, the regenerated one's once"):
        s.expect_text("^Ada Lovelace$")
        described = sorted(m.description for m in mentions(s))
        assert len(described) == 3, f"the panel lists {len(described)} mentions: {described}"
        for start, text in ((6, "wrote the first program"), (12, "saw more than arithmetic"), (9, "her notes")):
            assert any(d.startswith(f"[0:{start:02d}] ") and text in d for d in described), (start, text, described)

    with s.step("jump to the mention in the second video"):
        def second_video_mention():
            return next((m for m in mentions(s) if m.description.startswith("[0:12] ")), None)
        # A press on a list still moving only stops it, as it does for a user: the row is clicked at rest.
        second = s.wait_still(second_video_mention, "the second video's mention")
        clicked = time.monotonic()
        s.click(second)
        s.wait_gone(name="Graph drawing")
        s.wait_for(name="engines-two", role="label")

        # The video plays on from where it jumped to, and cannot run ahead of the clock: a position past
        # the seconds since the click says it started at the mention, however late the look comes, and
        # one no further on than those seconds says it started there and not later.
        def played_from_the_mention():
            shown, since = shown_seconds(s, VIDEO_SECONDS), time.monotonic() - clicked
            return since < shown and 12 <= shown <= 12 + since + 1
        s.wait_until(played_from_the_mention, "the second video to show 0:12 and play on from there")
        s.screenshot("jumped")
