// The shipped pixel shader, its colour off in an 8-bit sRGB target by the
// least that the tolerance for encoded channels refuses: where the encoded
// ideal falls between two codes, either of which a target may store, it
// stores the code above both; where it is a whole code, the code above it.
// Alpha, which is not encoded, is left right. Written with what Wine's HLSL compiler knows: no ternary
// operator, no step, no functions of its own.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

// 1 where a >= b, else 0.
#define AT_LEAST(a, b) ((float4)((a) >= (b)))

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    float4 value = sourceImage.Sample(sourceSampler, texCoord);
    float4 encoded = lerp(12.92 * value, 1.055 * pow(value, 1.0 / 2.4) - 0.055, AT_LEAST(value, 0.0031308));
    float4 code = encoded * 255.0;
    // The code above both neighbours of a fraction, above a whole one.
    float4 below = floor(code);
    float4 wrong = (below + 2.0 - AT_LEAST(below, code)) / 255.0;
    float4 result = lerp(wrong / 12.92, pow((wrong + 0.055) / 1.055, 2.4), AT_LEAST(wrong, 0.04045));
    result.a = value.a;
    return result;
}
