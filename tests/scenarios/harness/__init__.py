"""The scenario harness: the real application driven through the X server's input (README.md)."""
from .scenario import Scenario, entry  # noqa: F401
from .waiting import ScenarioFailure  # noqa: F401
