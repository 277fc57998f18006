#pragma once
// Explanation templates: sentences with placeholders ({in:f}, {out:y},
// {val:x}, {unit:x}, {cx:r,x}) and clauses chosen by a value
// ({if:vf=1}...{else}...{end}, {all:r=0}...{else}...{end}) filled from an
// answer object, all or nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/json/json.h"

namespace qv {

// One name of a scale, {out:x~a*b/c}: multiplied, or divided by.
struct ScaleFactor {
  std::string name;
  bool divides = false;
};

struct Placeholder {
  std::string kind;  // "in", "out", "val", "unit", "cx", "if" or "all"
  std::string name;
  // Kinds "if" and "all": what the value of `name` is compared with,
  // {if:name=x}: another name, or a number as written ("1", "-0.5", "1e-3").
  std::string equals;
  // Kind "cx" only: the name after the comma, that of the imaginary part
  // (the real part's is `name`).
  std::string imag_name;
  // The forms of "in", "out" and "val", written after the name in this
  // order: "?text", the text that stands for an absent value;
  // "|one|other", the nouns that count the value; "~a*b/c", the scale
  // against which the value may be rounding residue.
  std::optional<std::string> absent;
  std::string one, other;
  std::vector<ScaleFactor> scale;
  size_t length = 0;  // up to and including the closing brace
  // Kinds "if" and "all": how `name` is compared with `equals`: '=' (they
  // agree), or for "if" '>' or '<' (above or below it, and not agreeing).
  char relation = '=';
};

// The placeholder that starts just after a "{", if a well-formed one does.
std::optional<Placeholder> parse_placeholder(std::string_view rest);
// The filled template, or nothing when any placeholder cannot be filled.
// The answer object has "inputs" and "outputs", each a map from name to
// {"value": ..., "unit": ...}.
//
// {cx:r,x} writes two values, each looked up as {val:...} does, as one
// complex value in the engineer's form: "30 + j40 ohm", "20 − j35 ohm" (the
// minus sign U+2212 between the parts), and the real part alone, "30 ohm",
// when x is absent or zero. The unit stands once at the end when both parts
// have the same one, else after each part ("30 ohm + j0.04 kohm"). A part
// must be a number or a non-empty text; a text in the imaginary part, whose
// sign is not known, stands in brackets: "30 + j(−35) ohm". A null value
// (not a finite number) or any other value cannot be filled.
//
// The forms after a name of "in", "out" and "val", for what a plain
// placeholder cannot say:
// - {in:n?1}: the text after "?" in place of a value the answer lacks,
//   so that a template states the default an absent input takes;
// - {in:bits|bit|bits}: the value followed by the first noun when it is
//   written as one ("1", "-1"; 1.0 is written "1"), else by the second:
//   "1 bit", "12 bits". The value is a number or a text without a unit;
// - {out:X~A/f1}: a number at most 1e-13 times the scale (the named values
//   multiplied, or divided by those after "/", each looked up as {val:...};
//   an input only without a unit) is what rounding left of an exact zero,
//   and is written "0 within rounding". Without a scale, the value as usual.
// Only in that order, each at most once; the texts hold no brace, "?", "|"
// or "~".
//
// A complex value, of {cx:...} or an answer's {"re", "im"}, writes all its
// minus signs alike: once one of them is U+2212 (the sign between the parts,
// an infinity), so are the others: "−2 − j3", "1e−09 − j5e−07 ohm".
//
// {if:a=b} begins a clause that stands only when the values a and b agree,
// {else} begins the clause that stands otherwise (it may be left out), and
// {end} closes them; a clause may hold placeholders and further clauses. a
// is looked up as {val:...} is; b is another name, or a number. The values
// agree when both are numbers that, each in SI units and written with six
// significant digits as explanations write them, read the same. So
// "at {if:vf=1}the speed of light{else}{out:vf} of the speed of light{end}"
// never says "at 1 of the speed of light", not even for 0.9999999, and
// {if:f_alias=f} finds 3 kHz and 3000 Hz the same. A value the answer
// lacks, one that is no number, one with a unit the units reader does not
// know, or one of another dimension than the other's unit agrees with
// nothing: the clause after {else} is the general one. Only the clause that stands is filled, so a placeholder in
// the other cannot spoil the text. An {if:...} without its {end}, or with
// two {else}, gives no text; an {else} or {end} outside any clause is
// ordinary text.
//
// {if:a>b} and {if:a<b} stand when a is above (below) b and does not agree
// with it: so "{if:peak_value>0}...{else}...{end}" tells a correlation that
// is positive somewhere from one that is nowhere positive, and a value that
// reads 0 with six digits counts as 0. What agrees with nothing is neither
// above nor below anything.
//
// {all:a=b} begins a clause as {if:a=b} does, that stands when a is a list
// of one or more numbers each of which agrees with b (each in SI units with
// a's unit): so "{all:r=0}every lag gives 0{else}...{end}" says what a
// correlation of zeros is rather than naming its first lag as its peak. A
// list that is empty or holds anything but numbers agrees with nothing. An
// entry whose value the caller has shortened for the text (a long list cut
// to its first values) keeps the whole list in "whole", which {all:...}
// reads in place of "value".
std::optional<std::string> fill_explanation(std::string_view templ, const Json& answer);
// One answer value as explanations show it; nothing for null. Numbers have
// six significant digits; a number beyond the doubles (1e999, the answer's
// infinity) reads ∞ or −∞, as the window writes it.
std::optional<std::string> format_answer_value(const Json& value);

}  // namespace qv
