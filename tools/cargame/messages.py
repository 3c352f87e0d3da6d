"""The game's own error messages, in French and exact, and patterns for an error stream of them.

What SDL adds after one of them is SDL's wording, which an SDL release may change: one line of some
text that is not a message.
"""
import re

SDL_TEXT = r"(?:(?!Erreur )[^\n])+"

# What a program prints on its error stream when it cannot open its window: init_sdl's line, which
# starts with SDL_INIT and says why, then main's line. NO_DISPLAY_STDERR is the whole of it where no
# display is named at all.
SDL_INIT = "Erreur initialisation de la SDL : "
CANNOT_START = "Le jeu ne peut pas demarrer : impossible d'ouvrir sa fenetre (pas d'affichage ?)\n"
NO_DISPLAY = "aucun affichage disponible (DISPLAY ou WAYLAND_DISPLAY)"
NO_DISPLAY_STDERR = SDL_INIT + NO_DISPLAY + "\n" + CANNOT_START


def messages_pattern(messages):
    """A pattern for an error stream of exactly these messages, in order, each with SDL's text after
    it: messages are (text, line_end) pairs, line_end being whether a line end follows SDL's text."""
    return re.compile("".join(re.escape(text) + SDL_TEXT + ("\n" if line_end else "")
                              for text, line_end in messages) + r"\Z")


def without_sanitizer_noise(text):
    """Errors of the game itself, once the lines a sanitizer or valgrind adds are set aside."""
    return re.sub(r"(?m)^==\d+==.*\n?", "", text)
