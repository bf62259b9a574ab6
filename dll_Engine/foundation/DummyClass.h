#pragma once

// The empty base of a pooled class that has no base of its own.
class DummyClass {};
