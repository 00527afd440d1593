"""A text-generation provider on 127.0.0.1 that speaks Anthropic's, OpenAI's and Gemini's real request and
reply shapes. It answers a brief's segment extraction with the entities it is told to find in the text,
a brief's synthesis with a brief, and anything else (chat) with a short answer; on demand it answers 429,
500 (echoing the key it was sent, as a careless server might), or never."""

import json
import re
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class FakeProvider:
    def __init__(self):
        self.mode = "ok"  # "ok", "429", "500" or "hang"
        self.entities = []  # (name, type) found wherever the name appears in a prompt's text
        self.chat_answer = "The speaker explains the idea in the first minute."
        self.requests = []  # (path, headers, body as JSON)
        self._lock = threading.Lock()
        self._server = ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self._server.daemon_threads = True
        self._closing = threading.Event()
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}"

    def close(self):
        self._closing.set()
        self._server.shutdown()
        self._server.server_close()

    def requests_to(self, path_part):
        with self._lock:
            return [r for r in self.requests if path_part in r[0]]

    # --- what it answers ---------------------------------------------------------------------------
    def _answer_text(self, system, prompt):
        if "Extract structured information" in system:
            return json.dumps(self._extraction(prompt))
        if "research brief" in system:
            return json.dumps(self._brief(prompt))
        return self.chat_answer

    def _extraction(self, prompt):
        entities = []
        for name, kind in self.entities:
            for line in prompt.splitlines():
                if name.lower() in line.lower():
                    entities.append({"name": name, "type": kind, "context": line.split("] ", 1)[-1][:120],
                                     "timestampSeconds": _seconds_of(line)})
                    break
        return {"claims": [{"text": "The talk makes one main point.", "type": "factual", "timestampSeconds": 0}],
                "quotes": [], "entities": entities, "openQuestions": ["What comes next?"]}

    def _brief(self, prompt):
        title = re.search(r"^Video: (.*)$", prompt, re.M)
        title = title.group(1) if title else "the video"
        return {"overview": f"A short brief of {title}. It covers one idea. It ends with a question.",
                "topicMap": ["Introduction", "Main idea"],
                "readingList": [name for name, kind in self.entities if kind in ("book", "paper")],
                "draftNote": f"# {title}\n\n- The main idea, in brief.",
                "flashcards": [{"question": "What is the main idea?", "answer": "The one the talk makes."}],
                "followUpQuestions": ["What comes next?"]}

    def _handler(self):
        provider = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *arguments):
                pass

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                raw = self.rfile.read(length)
                try:
                    body = json.loads(raw or b"{}")
                except ValueError:
                    body = {}
                with provider._lock:
                    provider.requests.append((self.path, dict(self.headers), body))
                    mode = provider.mode
                if mode == "hang":
                    provider._closing.wait()
                    return
                key = (self.headers.get("x-api-key") or self.headers.get("Authorization", "").removeprefix("Bearer ")
                       or self.headers.get("x-goog-api-key") or "")
                if mode == "429":
                    self._reply(429, {"type": "error", "error": {"type": "rate_limit_error",
                                                                 "message": "Number of requests has exceeded your "
                                                                            "rate limit."}},
                                [("retry-after", "30")])
                    return
                if mode == "500":
                    self._reply(500, {"type": "error", "error": {"type": "api_error",
                                                                 "message": f"Internal server error for key {key}"}})
                    return
                system, prompt = _texts_of(self.path, body)
                self._reply(200, _reply_shape(self.path, provider._answer_text(system, prompt)))

            def _reply(self, status, payload, headers=()):
                data = json.dumps(payload).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(data)

        return Handler


def _seconds_of(line):
    stamp = re.match(r"\[(?:(\d+):)?(\d+):(\d+)\]", line)
    if not stamp:
        return 0
    hours, minutes, seconds = stamp.groups()
    return int(hours or 0) * 3600 + int(minutes) * 60 + int(seconds)


def _texts_of(path, body):
    """The system text and the user's text of a request, in whichever provider's shape it came."""
    def flat(content):
        if isinstance(content, str):
            return content
        return "\n".join(part.get("text", "") for part in content if isinstance(part, dict))

    if "/v1/messages" in path:  # Anthropic
        return flat(body.get("system", "")), "\n".join(flat(m.get("content", "")) for m in body.get("messages", []))
    if "chat/completions" in path:  # OpenAI
        messages = body.get("messages", [])
        system = "\n".join(flat(m.get("content", "")) for m in messages if m.get("role") == "system")
        user = "\n".join(flat(m.get("content", "")) for m in messages if m.get("role") != "system")
        return system, user
    # Gemini
    system = "\n".join(p.get("text", "") for p in body.get("systemInstruction", {}).get("parts", []))
    user = "\n".join(p.get("text", "") for c in body.get("contents", []) for p in c.get("parts", []))
    return system, user


def _reply_shape(path, text):
    if "/v1/messages" in path:
        return {"id": "msg_scenario", "type": "message", "role": "assistant", "model": "claude",
                "content": [{"type": "text", "text": text}], "stop_reason": "end_turn",
                "usage": {"input_tokens": 10, "output_tokens": 10}}
    if "chat/completions" in path:
        return {"id": "chatcmpl-scenario", "object": "chat.completion",
                "choices": [{"index": 0, "message": {"role": "assistant", "content": text}, "finish_reason": "stop"}]}
    return {"candidates": [{"content": {"role": "model", "parts": [{"text": text}]}, "finishReason": "STOP"}]}
